#pragma once

#include "dsp/Lanes.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

// Exponentials and logarithms for values computed per sample, each written once over the lane types (Lanes.h).
// Each stays within a relative 3e-7 of the exact function (fastAsinh near 0: 5e-13 absolute), so a module's output
// moves by less than 5e-6 of full scale (-106 dB) even at +24 dB of gain.

/** 2^n * 2^f for a whole n in the type's normal range and |f| <= 0.5: 2^f = e^(f ln 2) by its series to the seventh
    power (remainder below 1e-8 on that interval), 2^n straight into the exponent bits. The one 2^f series of the
    fast maths. */
template <typename T> inline T exp2Split (lanes::IntOf<T> n, T f) noexcept
{
    using E = lanes::ElementOf<T>;
    // Estrin's scheme: the terms pair up, so the chain of dependent operations is short.
    const T z = f * E (0.6931471805599453);
    const T z2 = z * z;
    const T z4 = z2 * z2;
    const T a = E (1.0) + z;
    const T b = E (0.5) + z * E (1.0 / 6.0);
    const T c = E (1.0 / 24.0) + z * E (1.0 / 120.0);
    const T d = E (1.0 / 720.0) + z * E (1.0 / 5040.0);
    const T p = (a + z2 * b) + z4 * (c + z2 * d);
    return p * lanes::powerOfTwo<T> (n);
}

/** 2^x for float x (one or four lanes) in about -126..127 (clamped there, NaN to -126), relative error below
    3e-7. */
template <typename T> inline T fastExp2 (T x) noexcept
{
    using E = lanes::ElementOf<T>;
    x = lanes::min (lanes::max (x, T (E (-126.0))), T (E (127.0)));
    const auto n = lanes::roundToInt (x);
    return exp2Split (n, x - T (n));
}

/** The decibel rule by the 2^f series in float, relative error below 3e-7: anything at or below -100 dB is
    silence. */
inline float fastDecibelsToGain (float dB) noexcept
{
    if (!(dB > -100.0f))
        return 0.0f;
    // In double, so that rounding the exponent costs no accuracy: log2 (10) / 20. Gains lie far inside 2^+-126.
    const double x = std::min (static_cast<double> (dB), 700.0) * 0.16609640474436813;
    const double n = lanes::nearestWhole (x);
    return exp2Split (static_cast<std::int32_t> (n), static_cast<float> (x - n));
}

/** The decibel rule in double (one or two lanes), relative error below 1e-8: anything at or below -100 dB, and NaN,
    is silence. */
template <typename T> inline T fineDecibelsToGain (T dB) noexcept
{
    // 2^x with x = dB log2 (10) / 20: 2^n for the nearest whole n, the series for the rest.
    // Below -100 dB the value is not used; the floor keeps its exponent a representable integer.
    const T x = lanes::max (lanes::min (dB, T (700.0)) * 0.16609640474436813, T (-200.0));
    const auto n = lanes::roundToInt (x);
    return lanes::keepWhere (dB > T (-100.0), exp2Split (n, x - T (n)));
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

/** ln x in double (one or two lanes) for a finite x of at least 1e-300, within 5e-13 of std::log where |ln x| <= 1
    and within a relative 5e-13 beyond: the exponent from the bits, and ln m = 2 atanh ((m - 1) / (m + 1)) by its
    series for the mantissa m in sqrt (1/2) .. sqrt (2). */
template <typename T> inline T fastLn (T x) noexcept
{
    T m;
    T exponent = lanes::splitExponent (x, m);
    // Mantissas above sqrt 2 are halved (exactly), their exponent raised by one.
    const auto above = m > T (1.4142135623730951);
    m = lanes::select (above, m * 0.5, m);
    exponent = exponent + lanes::keepWhere (above, T (1.0));
    // |s| <= 0.1716, so the terms beyond s^13 stay below 5e-13.
    const T s = (m - 1.0) / (m + 1.0);
    const T s2 = s * s;
    const T series =
        2.0 + s2 * (2.0 / 3.0 +
                    s2 * (2.0 / 5.0 + s2 * (2.0 / 7.0 + s2 * (2.0 / 9.0 + s2 * (2.0 / 11.0 + s2 * (2.0 / 13.0))))));
    return exponent * 0.6931471805599453 + s * series;
}

/** asinh z = ln (sqrt (z^2 + 1) + |z|) in double (one or two lanes), signed like z, for |z| up to 1e150 (every
    float): within 5e-13 of std::asinh where |asinh z| <= 1 and within a relative 5e-13 beyond. Near 0 the bound is
    not relative: sqrt (z^2 + 1) + |z| keeps only the digits of z that fit beside 1 (a z below about 1e-16 gives
    0). Beyond 1e150, and for NaN, the one-value form takes the library function. */
template <typename T> inline T fastAsinh (T z) noexcept
{
    const T a = lanes::abs (z);
    if constexpr (std::is_same_v<T, double>)
        if (!(a < 1.0e150))
            return std::asinh (z);
    return lanes::copySign (fastLn (lanes::sqrt (a * a + 1.0) + a), z);
}
