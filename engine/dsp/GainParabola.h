#pragma once

#include "dsp/Lanes.h"

#include <algorithm>
#include <cmath>

/*
    A gain that moves smoothly along a segment is computed exactly at the ends and the middle of cells of `step`
    positions and follows the parabola through those three values in between; the signal is then multiplied by
    the parabola several samples at once. Through nodes h/2 apart the parabola is off by at most
    max |f'''| * h^3 * sqrt (3) / 216 (under h^3 / 124 * max |f'''|), which quadraticStep keeps within a budget.
*/

/** Bounds of |f'|, |f''| and |f'''|. */
struct DerivativeBounds
{
    double first = 0.0;
    double second = 0.0;
    double third = 0.0;
};

/** Bounds over c in [c0, c1] for f (c) = exp (k0 + k1 c) * (p0 + p1 c). */
inline DerivativeBounds exponentialTimesLineBounds (double k0, double k1, double p0, double p1, double c0,
                                                    double c1) noexcept
{
    const double e = std::exp (std::max (k0 + k1 * c0, k0 + k1 * c1));
    const double p = std::max (std::abs (p0 + p1 * c0), std::abs (p0 + p1 * c1));
    const double k = std::abs (k1), q = std::abs (p1);
    return {e * (k * p + q), e * (k * k * p + 2.0 * k * q), e * (k * k * k * p + 3.0 * k * k * q)};
}

/** Bound of |d^3 f (c (x)) / dx^3| from f's bounds and those of c's first three derivatives. */
inline double chainedThirdDerivative (DerivativeBounds f, DerivativeBounds c) noexcept
{
    return f.third * c.first * c.first * c.first + 3.0 * f.second * c.first * c.second + f.first * c.third;
}

/** The largest power of two up to `maximumStep` whose parabolas stay within `budget` of a function whose third
    derivative is at most `thirdDerivative` in magnitude; 1 (every position exact) when even 2 would not. */
inline int quadraticStep (double thirdDerivative, double budget, int maximumStep) noexcept
{
    int step = 1;
    while (step * 2 <= maximumStep && 8.0 * step * step * step * thirdDerivative / 124.0 <= budget)
        step *= 2;
    return step;
}

/** gain (j) = c0 + j (c1 + j c2) at offset j into a cell. */
struct GainParabola
{
    float c0 = 0.0f, c1 = 0.0f, c2 = 0.0f;

    /** Through f0, fm and f1 at offsets 0, step / 2 and step (a constant f0 for a step of 1). */
    static GainParabola through (float f0, float fm, float f1, int step) noexcept
    {
        if (step < 2)
            return {f0, 0.0f, 0.0f};
        const double h = step;
        return {f0, static_cast<float> ((-3.0 * f0 + 4.0 * fm - f1) / h),
                static_cast<float> (2.0 * (f0 - 2.0 * fm + f1) / (h * h))};
    }

    GainParabola operator+ (GainParabola other) const noexcept { return {c0 + other.c0, c1 + other.c1, c2 + other.c2}; }

    /** The gain at offsets x (float or FloatLanes, whole numbers below 2^24). */
    template <typename T> T at (T x) const noexcept { return c0 + x * (c1 + x * c2); }
    /** The gain at offset j. */
    float at (int j) const noexcept { return at (static_cast<float> (j)); }
};

/** samples[k] *= gain.at (first + k) for k in 0 .. n-1, four at a time, the rest one by one: the same operations
    either way, so a position's gain does not depend on which run it falls in. */
inline void multiplyByParabola (float* samples, int n, GainParabola gain, int first) noexcept
{
    int k = 0;
    // Offsets count up exactly in float: they stay far below 2^24.
    FloatLanes x = static_cast<float> (first) + FloatLanes::of (0.0f, 1.0f, 2.0f, 3.0f);
    for (; k + 4 <= n; k += 4)
    {
        (FloatLanes::load (samples + k) * gain.at (x)).store (samples + k);
        x += 4.0f;
    }
    for (; k < n; ++k)
        samples[k] *= gain.at (first + k);
}
