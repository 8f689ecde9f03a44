#pragma once

#include "dsp/Lanes.h"

#include <cmath>
#include <type_traits>

/** tan x in double (one or two lanes) for |x| < pi/2: the [7/6] Pade form of its continued fraction on |x| <= pi/4,
    and 1 / tan (pi/2 - |x|) beyond; relative error below 3e-13 while pi/2 - |x| > 0.001. Further out, and for NaN,
    std::tan takes over (for lanes, on the one-value road lane by lane). */
template <typename T> inline T fastTan (T x) noexcept
{
    const T ax = lanes::abs (x);
    const auto inRange = ax < T (1.5707963267948966);
    if constexpr (std::is_same_v<T, double>)
    {
        if (!inRange)
            return std::tan (x);
    }
    else if (!lanes::all (inRange))
        return T::of (fastTan (x.lane (0)), fastTan (x.lane (1)));
    const auto folded = ax > T (0.7853981633974483);
    const T v = lanes::select (folded, 1.5707963267948966 - ax, ax);
    const T z = v * v;
    const T n = v * (1.0 + z * (-0.1282051282051282 + z * (0.002797202797202797 + z * -7.4000074000074e-06)));
    const T d = 1.0 + z * (-0.46153846153846156 + z * (0.023310023310023312 + z * -0.0002072002072002072));
    return lanes::copySign (lanes::select (folded, d, n) / lanes::select (folded, n, d), x);
}

/** tan (x) for 0 <= x < pi / 2 (a bilinear design's pi f / rate), the double fastTan rounded to float: within a
    relative 6e-8 of the exact tangent up to 0.49 pi (half a float step, the rounding itself), at a fraction of
    std::tan's cost, for coefficients redesigned every sample. */
inline float fastTan (float x) noexcept { return static_cast<float> (fastTan (static_cast<double> (x))); }

/** atan of float x (one or four lanes), NaN aside (infinities give +-pi/2), within 2e-7 of the exact value: the
    argument is folded into |z| <= tan (pi/8) by one division, where a fifth-degree odd polynomial takes over. */
template <typename T> inline T fastAtan (T x) noexcept
{
    using E = lanes::ElementOf<T>;
    const T ax = lanes::abs (x);
    // Above tan (3 pi/8): pi/2 - atan (1/ax); between: pi/4 + atan ((ax - 1) / (ax + 1)); below: as it is.
    const auto high = ax > T (E (2.4142135623730950));
    const auto middle = ax > T (E (0.41421356237309503));
    const T numerator = lanes::select (high, T (E (-1.0)), lanes::select (middle, ax - E (1.0), ax));
    const T denominator = lanes::select (high, ax, lanes::select (middle, ax + E (1.0), T (E (1.0))));
    const T offset = lanes::select (high, T (E (1.5707963267948966)),
                                    lanes::select (middle, T (E (0.7853981633974483)), T (E (0.0))));
    const T z = numerator / denominator;
    const T z2 = z * z;
    const T p =
        (((E (8.05374449538e-2) * z2 - E (1.38776856032e-1)) * z2 + E (1.99777106478e-1)) * z2 - E (3.33329491539e-1)) *
            z2 * z +
        z;
    return lanes::copySign (offset + p, x);
}

/** sin and cos of 2 pi `turns` for turns in 0 .. 2^20, within 4e-15 of the exact values: the nearest quarter turn is
    taken off exactly and the rest (at most an eighth of a turn) goes through the Taylor series, so the error does
    not grow with the number of turns (std::sin (2 pi turns) does: the product's rounding costs it up to about 7e-10
    near 2^20). */
inline void sinCosOfTurns (double turns, double& sine, double& cosine) noexcept
{
    const auto nearestQuarter = static_cast<long long> (turns * 4.0 + 0.5); // truncation floors a positive value
    const auto quarters = static_cast<double> (nearestQuarter);
    const double x = (turns - quarters * 0.25) * 6.283185307179586;
    const double x2 = x * x;
    const double s =
        x * (1.0 - x2 * (1.0 / 6.0 -
                         x2 * (1.0 / 120.0 - x2 * (1.0 / 5040.0 - x2 * (1.0 / 362880.0 -
                                                                        x2 * (1.0 / 39916800.0 -
                                                                              x2 * (1.0 / 6227020800.0 -
                                                                                    x2 * (1.0 / 1307674368000.0))))))));
    const double c =
        1.0 - x2 * (0.5 - x2 * (1.0 / 24.0 -
                                x2 * (1.0 / 720.0 -
                                      x2 * (1.0 / 40320.0 -
                                            x2 * (1.0 / 3628800.0 -
                                                  x2 * (1.0 / 479001600.0 - x2 * (1.0 / 87178291200.0 -
                                                                                  x2 * (1.0 / 20922789888000.0))))))));
    switch (static_cast<int> (nearestQuarter & 3))
    {
        case 0:
            sine = s;
            cosine = c;
            break;
        case 1:
            sine = c;
            cosine = -s;
            break;
        case 2:
            sine = -s;
            cosine = -c;
            break;
        default:
            sine = -c;
            cosine = s;
            break;
    }
}
