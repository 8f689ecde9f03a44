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
