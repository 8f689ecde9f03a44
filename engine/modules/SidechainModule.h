#pragma once

#include "FxModuleFrame.h"

/** Ducks the signal along an embedded envelope shape stretched over the slice or cycle. */
class SidechainModule
{
public:
    /** Stores the sample rate and clears the running state. */
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;
    /** Clears the running state; the controls keep their values. */
    void reset() noexcept;
    /** Processes one sample (passed through unchanged until the effect is built). */
    float processSample (float x, int stutterPos, int stutterLength, int refreshPos, int refreshLength, bool playing,
                         int currentStutterLength, int currentRefreshLength) noexcept;

    /** Stores the follow mode limited to 0..2 and resets the module when it changed. */
    void setFollow (int mode) noexcept;

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Volume start and end (dB). */
    SweptControl volume{-60.1f, -60.1f, 0.0f};
    /** Index of the envelope shape. */
    ControlValue shape{0.0f, 0.0f, 6.0f};

private:
    float sampleRate = 44100.0f;
};
