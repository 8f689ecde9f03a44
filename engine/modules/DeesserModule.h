#pragma once

#include "FxModuleFrame.h"

/** De-esser compressing the band above a crossover. */
class DeesserModule
{
public:
    /** Stores the sample rate and clears the running state. */
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;
    /** Clears the running state; the controls keep their values. */
    void reset() noexcept;
    /** Processes one sample (passed through unchanged until the effect is built). */
    float processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                         int refreshLength) noexcept;

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Frequency start and end (Hz). */
    SweptControl frequency{5000.0f, 1000.0f, 10000.0f};
    /** Threshold start and end (dB). */
    SweptControl threshold{-20.0f, -50.0f, 0.0f};

private:
    float sampleRate = 44100.0f;
};
