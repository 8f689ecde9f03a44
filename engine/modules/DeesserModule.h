#pragma once

#include "dsp/CachedDecibelGain.h"
#include "frame/RampedFrameGains.h"
#include "frame/ChainBlock.h"
#include "frame/FxModuleFrame.h"
#include "dsp/LinkwitzRileyCrossover.h"
#include "frame/StereoFrames.h"

#include <array>

/** Splits each channel at a crossover into two Linkwitz-Riley bands and compresses only the high band. */
class DeesserModule
{
public:
    /** Stores the rate and channel count (at most 2), prepares the filters and smoothers, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears the filters and envelopes; the smoothers jump to the start values. */
    void reset() noexcept;

    /** One sample of one channel, in the common form around the band split. */
    float processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                         int refreshLength) noexcept;

    /** Runs the module over the block in place, frame by frame. */
    void processBlock (const ChainBlock& block) noexcept;

    /** Sets the crossover of both bands of `channel`; channels beyond the prepared count are ignored. */
    void setCrossover (int channel, float frequency) noexcept;

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Crossover in Hz. */
    SweptControl frequency{5000.0f, 1000.0f, 10000.0f};
    /** Level in dB above which the high band is reduced. */
    SweptControl threshold{-20.0f, -50.0f, 0.0f};

private:
    // The band split and the reduction on one sample, inside the frame's road and forced inline into it: the output
    // from the input-gained sample.
    forcedinline float effect (const FrameSample& s, int channel) noexcept;
    // processSample's work, forced inline into processBlock's loop (defined and used in the .cpp only).
    forcedinline float processSampleInline (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                            int refreshLength) noexcept;
    struct ChannelRecord
    {
        LinkwitzRileyCrossover bands;
        float envelope = 0.0f;
        float attackCoefficient = 0.0f;
        float releaseCoefficient = 0.0f;
        float crossover = -1.0f; // cutoff the filters hold, so an unchanged value costs no recomputation
    };

    forcedinline float wetSample (int channel, float xi) noexcept;
    // Both input-gained channels of a stereo block's frame, the band splits and envelopes side by side in `bands`
    // and `envelope`; forced inline into the frame's stereo road.
    forcedinline StereoSample stereoEffect (const FrameValues& f, float xl, float xr,
                                            LinkwitzRileyCrossover::Pair& bands, FloatLanes& envelope,
                                            FloatLanes attack, FloatLanes release) noexcept;
    // Hands the swept values to the smoothers and takes their next values, once per sample frame.
    forcedinline void stepSmoothers (float frequencyHz, float thresholdDb) noexcept;

    // Both channels' smoothers would follow the same targets to the same values, so one pair serves them; it steps
    // when a frame begins, that is at a channel no higher than the last one processed.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> frequencySmoother;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> thresholdSmoother;
    float smoothedCrossover = 0.0f;
    float smoothedThreshold = 0.0f;
    int lastRecord = 1;

    float sampleRate = 44100.0f;
    float highestCrossover = 44100.0f * 0.49f;
    int numChannels = 0;
    std::array<ChannelRecord, 2> records;
    RampedFrameGains frameGains;
    CachedDecibelGain thresholdGain;
};
