#pragma once

#include "ChainBlock.h"
#include "FxModuleFrame.h"

/** Compressor. */
class CompressorModule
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
    /** Threshold start and end (dB). */
    SweptControl threshold{-12.0f, -60.0f, 0.0f};
    /** Ratio start and end. */
    SweptControl ratio{4.0f, 1.0f, 20.0f};
    /** Attack start and end (ms). */
    SweptControl attack{1.0f, 0.1f, 100.0f};
    /** Release start and end (ms). */
    SweptControl release{100.0f, 1.0f, 1000.0f};

private:
    float sampleRate = 44100.0f;
};
