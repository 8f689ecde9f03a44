#pragma once

#include "ChainBlock.h"
#include "FxModuleFrame.h"

/** Stereo spread. */
class SpreadModule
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
    /** Width start and end (%). */
    SweptControl width{100.0f, 0.0f, 100.0f};

private:
    float sampleRate = 44100.0f;
};
