#pragma once

#include "ChainBlock.h"
#include "FrameSharedGains.h"
#include "Lanes.h"

#include <cmath>

/** The common form of a module's output, gOut * (x + mixFraction * (wet - x)), for one value or side by side. */
template <typename T> inline T mixedOutput (T x, T wet, T mixFraction, T gOut) noexcept
{
    return gOut * (x + mixFraction * (wet - x));
}

/** The frame values of a run of up to `capacity` consecutive frames of a stereo block, worked out before the run's
    signal, for a module whose two channels of a frame share them. */
template <int capacity> struct StereoFrameRun
{
    /** Most frames in one run. */
    static constexpr int size = capacity;

    /** Takes frame `k` of the run (block frame `i`) from `gains` as a channel-0 call does; true when the effect
        runs in it (the mix is not 0). */
    bool take (int k, FrameSharedGains& gains, const FxModuleFrame& frame, const ChainBlock& block, int i) noexcept
    {
        const auto values = gains.at (frame, 1.0f, 0, block.stutterPos[i], block.stutterLength[i], block.refreshPos[i],
                                      block.refreshLength[i]);
        t[k] = values.t;
        gIn[k] = values.xi; // the input gain: the input-gained sample of 1
        mix[k] = values.m;
        gOut[k] = values.gOut;
        return wet (k);
    }

    /** True when the effect runs in frame `k`. */
    bool wet (int k) const noexcept { return !(std::abs (mix[k]) < 0.001f); }

    /** The common form's result for both channels of frame `k` (lanes 0 and 1). */
    FloatLanes mixed (int k, FloatLanes x, FloatLanes w) const noexcept
    {
        return mixedOutput (x, w, FloatLanes (mix[k] / 100.0f), FloatLanes (gOut[k]));
    }

    float t[capacity];
    float gIn[capacity];
    float mix[capacity];
    float gOut[capacity];
};

/** Lanes 0 and 1 of `lr` (FloatLanes, or the raw register DistortionModule still hands it), into `left` and
    `right`. */
template <typename Lanes> inline void storePair (Lanes lr, float& left, float& right) noexcept
{
    const FloatLanes pair (lr);
    left = pair.lane (0);
    right = pair.lane (1);
}
