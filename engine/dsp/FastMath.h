#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Approximations for values computed per sample. Each stays within a few parts in 10^7 of the exact function,
// so a module's output moves by far less than 1e-5 of full scale (-100 dB) even at +24 dB of gain.

namespace fast_math_detail
{
// 2^n * 2^f for a whole n in -126..127 and |f| <= 0.5: 2^f = e^(f ln 2) by its series to the seventh power
// (remainder below 1e-8 on that interval), 2^n straight into the exponent bits.
inline float exp2Split (int n, float f) noexcept
{
    // Estrin's scheme: the terms pair up, so the chain of dependent operations is short.
    const float z = f * 0.693147180559945f;
    const float z2 = z * z;
    const float z4 = z2 * z2;
    const float a = 1.0f + z;
    const float b = 0.5f + z * (1.0f / 6.0f);
    const float c = 1.0f / 24.0f + z * (1.0f / 120.0f);
    const float d = 1.0f / 720.0f + z * (1.0f / 5040.0f);
    const float p = (a + z2 * b) + z4 * (c + z2 * d);
    const auto bits = static_cast<std::uint32_t> (n + 127) << 23;
    float scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    return p * scale;
}

// Nearest whole number, ties to even, without a library call: adding and removing 1.5 * 2^52 leaves no fraction
// (valid far beyond the exponents used here).
inline double roundToWhole (double x) noexcept
{
    constexpr double shifter = 6755399441055744.0;
    volatile double shifted = x + shifter; // kept from being folded away by the optimiser
    return shifted - shifter;
}
} // namespace fast_math_detail

/** 2^x for x in about -126..127 (clamped there), relative error below 3e-7. */
inline float fastExp2 (float x) noexcept
{
    x = x < -126.0f ? -126.0f : (x > 127.0f ? 127.0f : x);
    const double n = fast_math_detail::roundToWhole (x);
    return fast_math_detail::exp2Split (static_cast<int> (n), static_cast<float> (x - n));
}

/** The decibel rule by fastExp2, relative error below 3e-7: anything at or below -100 dB is silence. */
inline float fastDecibelsToGain (float dB) noexcept
{
    if (!(dB > -100.0f))
        return 0.0f;
    // In double, so that rounding the exponent costs no accuracy: log2 (10) / 20. Gains lie far inside 2^+-126.
    const double x = std::min (static_cast<double> (dB), 700.0) * 0.16609640474436813;
    const double n = fast_math_detail::roundToWhole (x);
    return fast_math_detail::exp2Split (static_cast<int> (n), static_cast<float> (x - n));
}

/** x^n for a whole n >= 0, by repeated squaring. */
inline float wholePower (float x, int n) noexcept
{
    float result = 1.0f;
    for (; n > 0; n >>= 1, x *= x)
        if ((n & 1) != 0)
            result *= x;
    return result;
}

/** ln x for a finite x of at least 1e-300, within 1e-12 of std::log (relative): the exponent from the bits, and
    ln m = 2 atanh ((m - 1) / (m + 1)) by its series for the mantissa m in sqrt (1/2) .. sqrt (2). */
inline double fastLn (double x) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    int exponent = static_cast<int> ((bits >> 52) & 0x7ff) - 1023;
    bits = (bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull;
    double m;
    std::memcpy (&m, &bits, sizeof (m));
    if (m > 1.4142135623730951)
    {
        m *= 0.5;
        ++exponent;
    }
    // |s| <= 0.1716, so the terms beyond s^13 stay below 5e-13.
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    const double series =
        2.0 + s2 * (2.0 / 3.0 +
                    s2 * (2.0 / 5.0 + s2 * (2.0 / 7.0 + s2 * (2.0 / 9.0 + s2 * (2.0 / 11.0 + s2 * (2.0 / 13.0))))));
    return static_cast<double> (exponent) * 0.6931471805599453 + s * series;
}

/** asinh z = ln (sqrt (z^2 + 1) + |z|), signed like z, within 1e-12 of std::asinh (relative). Magnitudes
    beyond 1e100 and NaN take the library function. */
inline double fastAsinh (double z) noexcept
{
    const double a = std::abs (z);
    if (!(a < 1.0e100))
        return std::asinh (z);
    const double r = fastLn (std::sqrt (a * a + 1.0) + a);
    return z < 0.0 ? -r : r;
}

/** sin and cos of 2 pi `turns` for turns in 0 .. 2^20, within 4e-15 of the library functions: the nearest
    quarter turn is taken off exactly and the rest (at most an eighth of a turn) goes through the Taylor series. */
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
