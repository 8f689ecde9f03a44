#pragma once

#include "ChainBlock.h"
#include "FxModuleFrame.h"

/** Resonant high-pass filter of selectable slope. */
class HipassModule
{
public:
    /** Stores the sample rate and clears the running state. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Clears the running state; the controls keep their values. */
    void reset() noexcept;
    /** Processes one sample (passed through unchanged until the effect is built). */
    float processSample (float x, int /*channel*/, int /*stutterPos*/, int /*stutterLength*/, int /*refreshPos*/,
                         int /*refreshLength*/) noexcept
    {
        return x;
    }
    /** Processes the block in place (passed through unchanged until the effect is built). */
    void processBlock (const ChainBlock& /*block*/) noexcept {}

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Frequency start and end (Hz). */
    SweptControl frequency{80.0f, 20.0f, 20000.0f};
    /** Q start and end. */
    SweptControl q{0.707f, 0.1f, 18.0f};
    /** Index of the filter slope. */
    ControlValue slope{0.0f, 0.0f, 4.0f};

private:
    float sampleRate = 44100.0f;
};
