#pragma once

#include "dsp/CachedDecibelGain.h"
#include "frame/RampedFrameGains.h"
#include "frame/FrameRoads.h"
#include "frame/FxModuleFrame.h"
#include "dsp/LinkwitzRileyCrossover.h"

#include <array>

/** Splits each channel at a crossover into two Linkwitz-Riley bands and compresses only the high band. */
class DeesserModule : public FrameRoads<DeesserModule>
{
public:
    /** Stores the rate and channel count (at most 2), prepares the filters and smoothers, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears the filters and envelopes; the smoothers jump to the start values. */
    void reset() noexcept;

    /** Sets the crossover of both bands of `channel`; channels beyond the prepared count are ignored. */
    void setCrossover (int channel, float frequency) noexcept;

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Crossover in Hz. */
    SweptControl frequency{5000.0f, 1000.0f, 10000.0f};
    /** Level in dB above which the high band is reduced. */
    SweptControl threshold{-20.0f, -50.0f, 0.0f};

private:
    friend FrameRoads;
    // Without a rate nothing is prepared: every sample passes through.
    bool passes (int) const noexcept { return numChannels < 1; }
    // The band split and the reduction on one sample: the output from the input-gained sample.
    forcedinline float effect (const FrameSample& s, int channel) noexcept;
    struct ChannelRecord
    {
        LinkwitzRileyCrossover bands;
        float envelope = 0.0f;
        float attackCoefficient = 0.0f;
        float releaseCoefficient = 0.0f;
        float crossover = -1.0f; // cutoff the filters hold, so an unchanged value costs no recomputation
    };

    forcedinline float wetSample (int channel, float xi) noexcept;
    // A stereo block's band splits and envelopes side by side in lanes 0 and 1, held in locals while it runs.
    struct StereoState
    {
        LinkwitzRileyCrossover::Pair bands;
        FloatLanes envelope, attack, release;
    };
    // Both channels of a frame side by side.
    forcedinline StereoSample stereoEffect (const StereoFrameSample& s, StereoState& state) noexcept;
    // Stereo blocks run side by side when both channels were prepared.
    bool takesStereoFrames() const noexcept { return numChannels == 2; }
    StereoState stereoState (const ChainBlock&) noexcept;
    void keepStereoState (StereoState& state) noexcept;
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
    RampedFrameGains gains;
    CachedDecibelGain thresholdGain;
};
