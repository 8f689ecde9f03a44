#pragma once

#include "FxModuleFrame.h"

/** Shapes the level of each slice or cycle along a curve, with edge fades. */
class FadeModule
{
public:
    /** Stores the sample rate and clears the running state. */
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;
    /** Clears the running state; the controls keep their values. */
    void reset() noexcept;
    /** Processes one sample (passed through unchanged until the effect is built). */
    float processSample (float x, int stutterPos, int stutterLength, int refreshPos, int refreshLength) noexcept;

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Volume start and end (dB). */
    SweptControl volume{-60.1f, -60.1f, 0.0f};
    /** 0 linear, 1 quadratic, 2 S-curve. */
    ControlValue curve{2.0f, 0.0f, 2.0f};

private:
    float sampleRate = 44100.0f;
};
