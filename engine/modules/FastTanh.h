#pragma once

#include "FastMath.h"

#include <cmath>

/** tanh of a float at a fraction of std::tanh's cost: its series near 0 (relative error below 1e-11 there), else
    1 - 2 / (e^2|x| + 1) with e^2|x| by fastExp2, within 3e-7 of the exact value; +-1 from |x| = 9 on, where tanh
    rounds to 1 in float. NaN stays NaN. */
inline float fastTanh (float x) noexcept
{
    const float magnitude = std::abs (x);
    if (magnitude < 0.125f)
    {
        const float x2 = x * x;
        return x * (1.0f + x2 * (-1.0f / 3.0f + x2 * (2.0f / 15.0f + x2 * (-17.0f / 315.0f + x2 * (62.0f / 2835.0f)))));
    }
    if (!(magnitude < 9.0f))
        return magnitude > 0.0f ? std::copysign (1.0f, x) : x;
    return std::copysign (1.0f - 2.0f / (fastExp2 (magnitude * 2.8853900817779268f) + 1.0f), x); // 2 / ln 2
}
