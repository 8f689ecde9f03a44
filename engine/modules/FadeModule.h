#pragma once

#include "dsp/CachedDecibelGain.h"
#include "frame/ChainBlock.h"
#include "frame/FxModuleFrame.h"
#include "dsp/GainCell.h"

#include <tuple>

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

    /** Runs the module over the block in place: the gain is exact at the ends and middle of cells of a few
        positions (as many as keep it within 2e-6 of the per-sample value) and follows parabolas in between. */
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
    forcedinline float sampleRoad (float x, int stutterPos, int stutterLength, int refreshPos,
                                   int refreshLength) noexcept;
    // The controls as one block reads them.
    struct Settings
    {
        int follow = -1, curve = -1, fadeLength = 0;
        float in0 = 0, in1 = 0, out0 = 0, out1 = 0, mix0 = 0, mix1 = 0, vol0 = 0, vol1 = 0;
        bool operator== (const Settings& o) const noexcept
        {
            return std::tie (follow, curve, fadeLength, in0, in1, out0, out1, mix0, mix1, vol0, vol1) ==
                   std::tie (o.follow, o.curve, o.fadeLength, o.in0, o.in1, o.out0, o.out1, o.mix0, o.mix1, o.vol0,
                             o.vol1);
        }
    };
    // The gains at a position; the output there is x * (a + b * edge fade).
    PointGains gainsAt (int pos, int length) const noexcept;
    // The grid step for segments of `length`, from a bound of the gains' curvature.
    int stepFor (int length) const noexcept;
    // Makes the cell holding `pos` current; false when it has to be computed per sample.
    bool enterCell (int pos, int length) noexcept;
    // Multiplies frames [i, i + n) at positions pos.. of a segment of `length` by the current cell's gain.
    void applyCell (const ChainBlock& block, int i, int n, int pos, int length) noexcept;
    // The per-sample computation for frame i.
    void processFrame (const ChainBlock& block, int i) noexcept;

    double sampleRate = 44100.0;
    Settings settings;
    int gridLength = -1, gridStep = 1, cellStart = -1;
    GainCell cell;
    GainParabola cellSum; // a + b over the current cell, the gain between the edge fades
    int fadeLength = 441;
    CachedDecibelGain inputGain;
    CachedDecibelGain outputGain;
    CachedDecibelGain volumeGain;
    // The curved progress of the last call: channel 1 of a frame repeats channel 0's.
    float lastProgress = -1.0f;
    int lastCurve = -1;
    float lastCurved = 0.0f;
};
