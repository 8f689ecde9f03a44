#pragma once

#include "FastMath.h"

#include <juce_core/juce_core.h>

/** tanh of float x (one or four lanes) at a fraction of std::tanh's cost: its series near 0 (relative error below
    1e-11 there), else 1 - 2 / (e^2|x| + 1) with e^2|x| by fastExp2, within 3e-7 of the exact value; +-1 from
    |x| = 9 on, where tanh rounds to 1 in float. NaN stays NaN. Forced inline: for lanes GCC finds it too large to
    inline by itself, and a call a frame costs a shaper a few per cent. */
template <typename T> forcedinline T fastTanh (T x) noexcept
{
    using E = lanes::ElementOf<T>;
    const T magnitude = lanes::abs (x);
    const auto series = [x]
    {
        const T x2 = x * x;
        return x * (E (1.0) +
                    x2 * (E (-1.0 / 3.0) + x2 * (E (2.0 / 15.0) + x2 * (E (-17.0 / 315.0) + x2 * E (62.0 / 2835.0)))));
    };
    const auto beyondSeries = [x, magnitude]
    {
        const auto bend = [x, magnitude]
        {
            const T e = fastExp2 (magnitude * E (2.8853900817779268)); // 2 / ln 2
            return lanes::copySign (E (1.0) - E (2.0) / (e + E (1.0)), x);
        };
        const auto saturated = [x, magnitude]
        { return lanes::select (magnitude > T (E (0.0)), lanes::copySign (T (E (1.0)), x), x); };
        return lanes::choose (!(magnitude < T (E (9.0))), saturated, bend);
    };
    return lanes::choose (magnitude < T (E (0.125)), series, beyondSeries);
}
