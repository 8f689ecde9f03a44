#pragma once

#include <initializer_list>

/** tan (x) for 0 <= x < pi / 2 (a bilinear design's pi f / rate), rounded to float from a double within 1e-13 of
    it: what std::tan gives in float, at a fraction of its cost, for coefficients redesigned every sample. */
inline float fastTan (float x) noexcept
{
    // Above pi / 4, tan (x) = cos (y) / sin (y) with y = pi / 2 - x, so both series run over 0..pi / 4 only.
    constexpr double quarterPi = 0.78539816339744831;
    constexpr double halfPi = 1.5707963267948966;
    const bool upper = x > quarterPi;
    const double y = upper ? halfPi - static_cast<double> (x) : static_cast<double> (x);
    const double z = y * y;
    // Taylor series of sin and cos to the z^7 term, in Horner form: the first dropped term is below 1e-13.
    double sine = -1.0 / 1307674368000.0;
    for (const double c :
         {1.0 / 6227020800.0, -1.0 / 39916800.0, 1.0 / 362880.0, -1.0 / 5040.0, 1.0 / 120.0, -1.0 / 6.0, 1.0})
        sine = sine * z + c;
    sine *= y;
    double cosine = -1.0 / 87178291200.0;
    for (const double c : {1.0 / 479001600.0, -1.0 / 3628800.0, 1.0 / 40320.0, -1.0 / 720.0, 1.0 / 24.0, -0.5, 1.0})
        cosine = cosine * z + c;
    return static_cast<float> (upper ? cosine / sine : sine / cosine);
}
