#pragma once

#include "FxModuleFrame.h"

/** Noise gate with hysteresis, hold and downward expansion. */
class GateModule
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
    FxModuleFrame frame{-60.0f, 24.0f};
    /** Threshold start and end (dB). */
    SweptControl threshold{-30.0f, -80.0f, 0.0f};
    /** Attack start and end (ms). */
    SweptControl attack{1.0f, 0.1f, 10000.0f};
    /** Release start and end (ms). */
    SweptControl release{50.0f, 0.1f, 10000.0f};

private:
    float sampleRate = 44100.0f;
};
