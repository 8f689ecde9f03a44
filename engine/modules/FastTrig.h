#pragma once

#include <cmath>

/** tan x for |x| < pi/2 (further out std::tan takes over): the [7/6] Pade form of its continued fraction on
    |x| <= pi/4, and 1 / tan (pi/2 - |x|) beyond; relative error below 3e-13 while pi/2 - |x| > 0.001. */
inline double fastTan (double x) noexcept
{
    const double ax = std::abs (x);
    if (!(ax < 1.5707963267948966))
        return std::tan (x);
    const bool folded = ax > 0.7853981633974483;
    const double v = folded ? 1.5707963267948966 - ax : ax;
    const double z = v * v;
    const double n = v * (1.0 + z * (-0.1282051282051282 + z * (0.002797202797202797 + z * -7.4000074000074e-06)));
    const double d = 1.0 + z * (-0.46153846153846156 + z * (0.023310023310023312 + z * -0.0002072002072002072));
    return std::copysign (folded ? d / n : n / d, x);
}

/** atan of any float, NaN aside (infinities give +-pi/2), within 2e-7 of the exact value: the argument is
    folded into |z| <= tan (pi/8) by one division, where a fifth-degree odd polynomial takes over. */
inline float fastAtan (float x) noexcept
{
    const float ax = std::abs (x);
    // Above tan (3 pi/8): pi/2 - atan (1/ax); between: pi/4 + atan ((ax - 1) / (ax + 1)); below: as it is.
    const bool high = ax > 2.4142135623730950f;
    const bool middle = ax > 0.41421356237309503f;
    const float numerator = high ? -1.0f : (middle ? ax - 1.0f : ax);
    const float denominator = high ? ax : (middle ? ax + 1.0f : 1.0f);
    const float offset = high ? 1.5707963267948966f : (middle ? 0.7853981633974483f : 0.0f);
    const float z = numerator / denominator;
    const float z2 = z * z;
    const float p =
        (((8.05374449538e-2f * z2 - 1.38776856032e-1f) * z2 + 1.99777106478e-1f) * z2 - 3.33329491539e-1f) * z2 * z + z;
    return std::copysign (offset + p, x);
}
