#pragma once

#include "dsp/Lanes.h"

/** Random sample-and-hold noise whose steps are smoothed by a two-sample polynomial band-limited step, blended
    toward fresh white noise when the rate exceeds a quarter cycle per sample. One generator for float, one per lane
    for FloatLanes, each lane giving the float generator's bits. */
template <typename T> struct SteppedNoise
{
    /** Phase in cycles (0..1). */
    T phase = 0.0f;
    /** Value of the current step. */
    T level = 0.0f;
    /** Output base of the next call, holding the step's smoothing residue. */
    T carried = 0.0f;
    /** Steps per sample (cycles per sample). */
    T rate = 0.001f;

    /** One output value, given a fresh uniform value g in -1..1. */
    T next (T g) noexcept
    {
        phase += rate;
        const T w = lanes::clamp ((rate - 0.25f) * 4.0f, 0.0f, 1.0f);
        T out = carried;
        T lv = level;
        T h = 0.0f;
        const auto steps = phase >= 1.0f;
        // At slow rates most calls take no step and skip this; lanes step only where their phase wrapped.
        if (lanes::any (steps))
        {
            const T wrapped = phase - 1.0f;
            const T t = wrapped / rate; // the part of the sample since the step
            out = lanes::select (steps, out + 0.5f * t * t * (g - lv), out);
            h = lanes::keepWhere (steps, -0.5f * (1.0f - t) * (1.0f - t) * (g - lv));
            lv = lanes::select (steps, g, lv);
            phase = lanes::select (steps, wrapped, phase);
        }
        level = lv;
        carried = lv + h;
        return out + (g - out) * w;
    }

    /** Back to silence at the initial rate. */
    void clear() noexcept
    {
        phase = level = carried = 0.0f;
        rate = 0.001f;
    }
};
