#pragma once

#include "CachedDecibelGain.h"
#include "ChainBlock.h"
#include "FxModuleFrame.h"

/** Level shaping of each slice or cycle: a volume swept along a curve, with short equal-power edge fades. */
class FadeModule
{
public:
    /** Stores the rate and sets the 10 ms edge-fade length. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Nothing to clear: the module keeps no running state. */
    void reset() noexcept {}

    /** One sample of either channel. */
    float processSample (float x, int stutterPos, int stutterLength, int refreshPos, int refreshLength) noexcept;

    /** Runs the module over the block in place, frame by frame. */
    void processBlock (const ChainBlock& block) noexcept;

    /** Progress `t` bent by `curve`: 0 linear, 1 quadratic, 2 S-shaped. */
    static float curvedProgress (float t, int curve) noexcept;

    /** Follow mode, mix, input and output gain; every swept value follows the curve. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Volume in dB; -60.1 is silence. */
    SweptControl volume{-60.1f, -60.1f, 0.0f};
    /** Sweep curve 0..2, used truncated. */
    ControlValue curve{2.0f, 0.0f, 2.0f};

private:
    // processSample's work, forced inline into processBlock's loop (defined and used in the .cpp only).
    forcedinline float processSampleInline (float x, int stutterPos, int stutterLength, int refreshPos,
                                            int refreshLength) noexcept;
    double sampleRate = 44100.0;
    int fadeLength = 441;
    CachedDecibelGain inputGain;
    CachedDecibelGain outputGain;
    CachedDecibelGain volumeGain;
    // The curved progress of the last call: channel 1 of a frame repeats channel 0's.
    float lastProgress = -1.0f;
    int lastCurve = -1;
    float lastCurved = 0.0f;
};
