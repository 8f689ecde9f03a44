#pragma once

#include "ChainBlock.h"
#include "FxModuleFrame.h"

/** Phaser of selectable order. */
class PhaserModule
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

    /** Stores the order and the stage count trunc(order) limited to 1..12. */
    void setOrder (float value) noexcept;

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Depth start and end (%). */
    SweptControl depth{25.0f, 0.0f, 100.0f};
    /** Rate start and end (Hz). */
    SweptControl rate{1.0f, 0.1f, 10.0f};
    /** Order; the stage count follows it. */
    ControlValue order{2.0f, 1.0f, 6.0f};
    /** Number of all-pass stages in use. */
    std::atomic<int> stageCount{2};

private:
    float sampleRate = 44100.0f;
};
