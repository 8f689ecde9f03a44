#pragma once

#include "frame/ChainBlock.h"
#include "frame/FxModuleFrame.h"

#include <cmath>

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

    /** The common form's output with the mix off, for both samples of the frame in place: each times the input gain,
        then the output gain. */
    void throughGains (float& left, float& right) const noexcept
    {
        left = gOut * (left * gIn);
        right = gOut * (right * gIn);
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

/** The common form of a module's output, gOut * (x + mixFraction * (wet - x)), for one value or side by side. */
template <typename T> inline T mixedOutput (T x, T wet, T mixFraction, T gOut) noexcept
{
    return gOut * (x + mixFraction * (wet - x));
}
