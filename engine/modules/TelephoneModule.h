#pragma once

#include "dsp/BiquadSection.h"
#include "frame/ChainBlock.h"
#include "frame/FxModuleFrame.h"
#include "frame/RampedFrameGains.h"

#include <array>

/** Band-limited telephone colour: a high-pass, a narrow peaking cut and a low-pass, all following the peak amount. */
class TelephoneModule
{
public:
    /** Stores the sample rate and the peaking filter's fixed terms, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Clears the filter states and designs the filters for the peak start value. */
    void reset() noexcept;
    /** One sample of channel 0 or 1; other channels pass through. */
    float processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                         int refreshLength) noexcept;
    /** Runs the module over the block in place, frame by frame. */
    void processBlock (const ChainBlock& block) noexcept;

    /** Designs the three filters of both channels for a peak amount (0..100 %); an unchanged amount costs a
        comparison. */
    void updateFilters (float peakAmount) noexcept;

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Peak start and end (%). */
    SweptControl peak{50.0f, 0.0f, 100.0f};

private:
    // The band filters on one sample, inside the frame's road and forced inline into it: the output from the
    // input-gained sample.
    forcedinline float effect (const FrameSample& s, int channel) noexcept;
    // processSample's work, forced inline into processBlock's loop (defined and used in the .cpp only).
    forcedinline float processSampleInline (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                            int refreshLength) noexcept;
    enum Stage
    {
        highPass,
        peaking,
        lowPass,
        numStages
    };

    float sampleRate = 44100.0f;
    // The peaking filter's centre and the terms that depend only on it and the rate.
    float peakSine = 0.0f;
    float peakCosine = 1.0f;
    float designedAmount = -1.0f;
    std::array<std::array<BiquadSection, numStages>, 2> filters;
    RampedFrameGains gains;
};
