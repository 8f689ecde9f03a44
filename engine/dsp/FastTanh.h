#pragma once

#include "FastMath.h"

#include <emmintrin.h>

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

/** fastTanh of four floats at once, by the same operations lane by lane, so each lane equals fastTanh bit for bit. */
inline __m128 fastTanh (__m128 x) noexcept
{
    const __m128 signBit = _mm_set1_ps (-0.0f);
    const __m128 sign = _mm_and_ps (x, signBit);
    const __m128 magnitude = _mm_andnot_ps (signBit, x);
    const auto plus = [] (__m128 a, __m128 b) { return _mm_add_ps (a, b); };
    const auto times = [] (__m128 a, __m128 b) { return _mm_mul_ps (a, b); };
    const auto all = [] (float v) { return _mm_set1_ps (v); };

    // Near 0: the series.
    const __m128 x2 = times (x, x);
    const __m128 series =
        times (x, plus (all (1.0f),
                        times (x2, plus (all (-1.0f / 3.0f),
                                         times (x2, plus (all (2.0f / 15.0f),
                                                          times (x2, plus (all (-17.0f / 315.0f),
                                                                           times (x2, all (62.0f / 2835.0f))))))))));

    // Beyond: 1 - 2 / (e^2|x| + 1), e^2|x| as fastExp2 forms it (nearest whole exponent, ties to even).
    const __m128 e =
        _mm_min_ps (_mm_max_ps (times (magnitude, all (2.8853900817779268f)), all (-126.0f)), all (127.0f));
    const __m128i n = _mm_cvtps_epi32 (e);
    const __m128 z = times (_mm_sub_ps (e, _mm_cvtepi32_ps (n)), all (0.693147180559945f));
    const __m128 z2 = times (z, z);
    const __m128 z4 = times (z2, z2);
    const __m128 a = plus (all (1.0f), z);
    const __m128 b = plus (all (0.5f), times (z, all (1.0f / 6.0f)));
    const __m128 c = plus (all (1.0f / 24.0f), times (z, all (1.0f / 120.0f)));
    const __m128 d = plus (all (1.0f / 720.0f), times (z, all (1.0f / 5040.0f)));
    const __m128 p = plus (plus (a, times (z2, b)), times (z4, plus (c, times (z2, d))));
    const __m128 scale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (n, _mm_set1_epi32 (127)), 23));
    const __m128 far = _mm_sub_ps (all (1.0f), _mm_div_ps (all (2.0f), plus (times (p, scale), all (1.0f))));

    // From |x| = 9 on: +-1; NaN stays NaN.
    const __m128 small = _mm_cmplt_ps (magnitude, all (0.125f));
    const __m128 beyond = _mm_cmpnlt_ps (magnitude, all (9.0f));
    const __m128 unit = _mm_or_ps (_mm_and_ps (_mm_cmpgt_ps (magnitude, all (0.0f)), all (1.0f)),
                                   _mm_andnot_ps (_mm_cmpgt_ps (magnitude, all (0.0f)), magnitude));
    const __m128 large = _mm_or_ps (_mm_and_ps (beyond, unit), _mm_andnot_ps (beyond, far));
    return _mm_or_ps (_mm_and_ps (small, series), _mm_andnot_ps (small, _mm_or_ps (large, sign)));
}
