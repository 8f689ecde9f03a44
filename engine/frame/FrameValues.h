#pragma once

#include "frame/ChainBlock.h"
#include "frame/FxModuleFrame.h"

#include <cmath>

/** The module mix, in percent, as a fraction of 1. */
forcedinline float mixFraction (float percent) noexcept { return percent / 100.0f; }

/** The module mix held within 0..100 % as a fraction of 1, by the product with 0.01f. This is how the gate, the
    compressor and the spread take their mix; the product rounds about a quarter of all mix values one step away
    from mixFraction's quotient, so they keep it and their output keeps its bits. */
forcedinline float heldMixFraction (float percent) noexcept { return juce::jlimit (0.0f, 100.0f, percent) * 0.01f; }

/** The output gain on the whole mix: gOut * (dry + fraction * (wet - dry)), for one value or side by side. */
template <typename T> forcedinline T outputGainOnMix (T dry, T wet, T fraction, T gOut) noexcept
{
    return gOut * (dry + fraction * (wet - dry));
}

/** The output gain on the wet part only: dry + fraction * (gOut * wet - dry), for one value or side by side. */
template <typename T> forcedinline T outputGainOnWet (T dry, T wet, T fraction, T gOut) noexcept
{
    return dry + fraction * (gOut * wet - dry);
}

/** What the follow mode, mix and gains give at one frame's positions; both channels of the frame share them. */
struct FrameValues
{
    float t;    // progress 0..1 of the slice or cycle
    int pos;    // the position the follow mode sweeps over
    int length; // its length; 0 holds the start values
    float m;    // the swept mix in percent
    float gIn;  // the swept input gain
    float gOut; // the swept output gain

    /** True when the mix is below 0.001 %: the module skips its effect. */
    bool mixOff() const noexcept { return std::abs (m) < 0.001f; }

    /** The mix as a fraction of 1. */
    float mixFraction() const noexcept { return ::mixFraction (m); }

    /** The output with the output gain on the whole mix. */
    template <typename T> T gainOnMix (T dry, T wet) const noexcept
    {
        return outputGainOnMix (dry, wet, T (mixFraction()), T (gOut));
    }

    /** The output with the output gain on the wet part only. */
    template <typename T> T gainOnWet (T dry, T wet) const noexcept
    {
        return outputGainOnWet (dry, wet, T (mixFraction()), T (gOut));
    }

    /** gainOnMix with the mix held within 0..100 % (heldMixFraction). */
    template <typename T> T gainOnMixHeld (T dry, T wet) const noexcept
    {
        return outputGainOnMix (dry, wet, T (heldMixFraction (m)), T (gOut));
    }

    /** gainOnWet with the mix held within 0..100 % (heldMixFraction). */
    template <typename T> T gainOnWetHeld (T dry, T wet) const noexcept
    {
        return outputGainOnWet (dry, wet, T (heldMixFraction (m)), T (gOut));
    }
};

/** The frame's progress, sweep position and mix at `at`, its gains still 1: what the frame gives before a gain rule
    (RampedFrameGains) takes its gains. */
forcedinline FrameValues sweptValues (const FxModuleFrame& frame, const FramePositions& at) noexcept
{
    FrameValues values;
    frame.sweepPosition (at.stutterPos, at.stutterLength, at.refreshPos, at.refreshLength, values.pos, values.length);
    values.t = frame.progress (at.stutterPos, at.stutterLength, at.refreshPos, at.refreshLength);
    values.m = frame.mix.sweep (values.t);
    values.gIn = values.gOut = 1.0f;
    return values;
}

/** Both samples of a stereo frame, left and right. */
struct StereoSample
{
    float left, right;
};

/** One sample as the frame's road hands it to a module's effect: the dry sample (the sample as it came, or as the
    module's dry hook delays it), the sample times the input gain, the frame's values and the frame's positions. */
struct FrameSample
{
    float x;
    float xi;
    FrameValues f;
    FramePositions at;

    /** The output with the output gain on the whole mix. */
    float gainOnMix (float wet) const noexcept { return f.gainOnMix (xi, wet); }
    /** The output with the output gain on the wet part only. */
    float gainOnWet (float wet) const noexcept { return f.gainOnWet (xi, wet); }
    /** The output with the output gain on the whole mix, the mix held within 0..100 %. */
    float gainOnMixHeld (float wet) const noexcept { return f.gainOnMixHeld (xi, wet); }
    /** The sample through both gains, as a module whose output gain acts on the whole mix gives it without effect. */
    float throughGains() const noexcept { return f.gOut * xi; }
};

/** Both samples of a stereo frame as the frame's stereo road hands them to a module's stereo effect: the dry pair (as
    they came, or as the module's dry hook delays them), the pair times the input gain, the frame's values and its
    positions. */
struct StereoFrameSample
{
    StereoSample x;
    StereoSample xi;
    FrameValues f;
    FramePositions at;
};
