#pragma once

#include "dsp/FastMath.h"

#include <juce_core/juce_core.h>

/** tanh of a magnitude m >= 0 (one float or four lanes) at a fraction of std::tanh's cost, within 3e-7 of the exact
    value: its series below m = 0.125 (the terms left out are below 1e-11 of it, the float rounding leaves it within
    a relative 2e-7), else 1 - 2 / (e^2m + 1) with e^2m by fastExp2; 1 from m = 9 on, where tanh is within 3.1e-8
    of 1 (it rounds to 1 in float from 9.011 on). NaN stays NaN. */
template <typename T> forcedinline T fastTanhOfMagnitude (T m) noexcept
{
    using E = lanes::ElementOf<T>;
    const auto series = [m]
    {
        const T m2 = m * m;
        return m * (E (1.0) +
                    m2 * (E (-1.0 / 3.0) + m2 * (E (2.0 / 15.0) + m2 * (E (-17.0 / 315.0) + m2 * E (62.0 / 2835.0)))));
    };
    const auto beyondSeries = [m]
    {
        // The minimum keeps NaN as it is.
        const auto saturated = [m] { return lanes::min (T (E (1.0)), m); };
        const auto bend = [m] { return E (1.0) - E (2.0) / (fastExp2 (m * E (2.8853900817779268)) + E (1.0)); };
        return lanes::choose (!(m < T (E (9.0))), saturated, bend);
    };
    return lanes::choose (m < T (E (0.125)), series, beyondSeries);
}

/** tanh of any x, as fastTanhOfMagnitude gives it for |x| with x's sign (the series is odd, so near 0 this is the
    series of x itself). */
template <typename T> forcedinline T fastTanhOf (T x) noexcept
{
    return lanes::copySign (fastTanhOfMagnitude (lanes::abs (x)), x);
}

/** fastTanhOf for one value, left to the compiler to inline: callers such as the compressor's saturation take it
    on a rare branch. */
inline float fastTanh (float x) noexcept { return fastTanhOf (x); }

/** fastTanhOf for four lanes, forced inline: GCC finds it too large to inline by itself, and a call a frame costs
    a shaper a few per cent. */
forcedinline FloatLanes fastTanh (FloatLanes x) noexcept { return fastTanhOf (x); }
