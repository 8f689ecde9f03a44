#pragma once

#include "dsp/BiquadSection.h"
#include "frame/FrameRoads.h"
#include "frame/FxModuleFrame.h"
#include "frame/RampedFrameGains.h"

#include <array>

/** Band-limited telephone colour: a high-pass, a narrow peaking cut and a low-pass, all following the peak amount. */
class TelephoneModule : public FrameRoads<TelephoneModule, MixOffPass::throughInputGain>
{
public:
    /** Stores the sample rate and the peaking filter's fixed terms, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Clears the filter states and designs the filters for the peak start value. */
    void reset() noexcept;

    /** Designs the three filters of both channels for a peak amount (0..100 %); an unchanged amount costs a
        comparison. */
    void updateFilters (float peakAmount) noexcept;

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Peak start and end (%). */
    SweptControl peak{50.0f, 0.0f, 100.0f};

private:
    friend FrameRoads;
    // Channels other than 0 and 1 pass through.
    bool passes (int channel) const noexcept { return channel < 0 || channel > 1; }
    // The band filters on one sample: the output from the input-gained sample.
    forcedinline float effect (const FrameSample& s, int channel) noexcept;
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
