#pragma once

#include "ChainBlock.h"
#include "FxModuleFrame.h"

/** Tempo-aware delay with optional ping-pong. */
class DelayModule
{
public:
    /** Stores the sample rate and clears the running state. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Clears the running state; the controls keep their values. */
    void reset() noexcept;
    /** Processes one sample (passed through unchanged until the effect is built). */
    float processSample (float x, int /*channel*/, int /*stutterPos*/, int /*stutterLength*/, int /*refreshPos*/,
                         int /*refreshLength*/, float /*bpm*/) noexcept
    {
        return x;
    }
    /** Processes the block in place (passed through unchanged until the effect is built). */
    void processBlock (const ChainBlock& /*block*/) noexcept {}

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Time start and end (ms). */
    SweptControl time{250.0f, 10.0f, 2000.0f};
    /** Feedback start and end. */
    SweptControl feedback{0.3f, 0.0f, 0.95f};
    /** Ping-pong on. */
    SwitchControl pingPong;
    /** Ping-pong starts on the other side. */
    SwitchControl pingPongDirection;

private:
    float sampleRate = 44100.0f;
};
