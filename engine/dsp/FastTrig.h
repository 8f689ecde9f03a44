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

#include <emmintrin.h>

/** fastTan of two doubles at once, by the same operations lane by lane, so each lane equals fastTan bit for bit
    (a lane at or beyond pi/2, or NaN, takes the scalar road). */
inline __m128d fastTan (__m128d x) noexcept
{
    const __m128d signBit = _mm_set1_pd (-0.0);
    const __m128d ax = _mm_andnot_pd (signBit, x);
    const __m128d halfPi = _mm_set1_pd (1.5707963267948966);
    if (_mm_movemask_pd (_mm_cmplt_pd (ax, halfPi)) != 3)
    {
        alignas (16) double lanes[2];
        _mm_store_pd (lanes, x);
        return _mm_set_pd (fastTan (lanes[1]), fastTan (lanes[0]));
    }
    const auto plus = [] (__m128d a, __m128d b) { return _mm_add_pd (a, b); };
    const auto times = [] (__m128d a, __m128d b) { return _mm_mul_pd (a, b); };
    const auto all = [] (double v) { return _mm_set1_pd (v); };
    const __m128d folded = _mm_cmpgt_pd (ax, all (0.7853981633974483));
    const __m128d v = _mm_or_pd (_mm_and_pd (folded, _mm_sub_pd (halfPi, ax)), _mm_andnot_pd (folded, ax));
    const __m128d z = times (v, v);
    const __m128d n = times (
        v, plus (all (1.0),
                 times (z, plus (all (-0.1282051282051282), times (z, plus (all (0.002797202797202797),
                                                                            times (z, all (-7.4000074000074e-06))))))));
    const __m128d d =
        plus (all (1.0),
              times (z, plus (all (-0.46153846153846156),
                              times (z, plus (all (0.023310023310023312), times (z, all (-0.0002072002072002072)))))));
    const __m128d top = _mm_or_pd (_mm_and_pd (folded, d), _mm_andnot_pd (folded, n));
    const __m128d bottom = _mm_or_pd (_mm_and_pd (folded, n), _mm_andnot_pd (folded, d));
    return _mm_or_pd (_mm_andnot_pd (signBit, _mm_div_pd (top, bottom)), _mm_and_pd (signBit, x));
}

/** fastAtan of four floats at once, by the same operations lane by lane, so each lane equals fastAtan bit for bit. */
inline __m128 fastAtan (__m128 x) noexcept
{
    const __m128 signBit = _mm_set1_ps (-0.0f);
    const __m128 ax = _mm_andnot_ps (signBit, x);
    const auto pick = [] (__m128 mask, __m128 a, __m128 b)
    { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); };
    const auto all = [] (float v) { return _mm_set1_ps (v); };
    const __m128 high = _mm_cmpgt_ps (ax, all (2.4142135623730950f));
    const __m128 middle = _mm_cmpgt_ps (ax, all (0.41421356237309503f));
    const __m128 numerator = pick (high, all (-1.0f), pick (middle, _mm_sub_ps (ax, all (1.0f)), ax));
    const __m128 denominator = pick (high, ax, pick (middle, _mm_add_ps (ax, all (1.0f)), all (1.0f)));
    const __m128 offset = pick (high, all (1.5707963267948966f), pick (middle, all (0.7853981633974483f), all (0.0f)));
    const __m128 z = _mm_div_ps (numerator, denominator);
    const __m128 z2 = _mm_mul_ps (z, z);
    __m128 p = _mm_sub_ps (_mm_mul_ps (all (8.05374449538e-2f), z2), all (1.38776856032e-1f));
    p = _mm_add_ps (_mm_mul_ps (p, z2), all (1.99777106478e-1f));
    p = _mm_sub_ps (_mm_mul_ps (p, z2), all (3.33329491539e-1f));
    p = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (p, z2), z), z);
    return _mm_or_ps (_mm_andnot_ps (signBit, _mm_add_ps (offset, p)), _mm_and_ps (signBit, x));
}
