#pragma once

#include <emmintrin.h>

// fastLn, fastAsinh and fastDecibelsToGain (FastMath.h) on the two doubles of an SSE2 register at once, for
// values two channels compute side by side: the same series, so the same accuracy, lane by lane.

/** ln x in each lane, for finite x of at least 1e-300, within 1e-12 of std::log (relative). */
inline __m128d fastLnLanes (__m128d x) noexcept
{
    const __m128i bits = _mm_castpd_si128 (x);
    // The biased exponents, moved from the top of each 64-bit lane into the two low 32-bit lanes.
    const __m128i biased = _mm_shuffle_epi32 (_mm_srli_epi64 (bits, 52), _MM_SHUFFLE (3, 3, 2, 0));
    __m128d exponent = _mm_sub_pd (_mm_cvtepi32_pd (biased), _mm_set1_pd (1023.0));
    const __m128i mantissaBits = _mm_set1_epi64x (0x000fffffffffffffll);
    const __m128i one = _mm_set1_epi64x (0x3ff0000000000000ll);
    __m128d m = _mm_castsi128_pd (_mm_or_si128 (_mm_and_si128 (bits, mantissaBits), one));
    // Mantissas above sqrt 2 are halved, their exponent raised by one, so that m lies in sqrt (1/2) .. sqrt (2).
    const __m128d above = _mm_cmpgt_pd (m, _mm_set1_pd (1.4142135623730951));
    m = _mm_sub_pd (m, _mm_and_pd (above, _mm_mul_pd (m, _mm_set1_pd (0.5))));
    exponent = _mm_add_pd (exponent, _mm_and_pd (above, _mm_set1_pd (1.0)));

    const __m128d s = _mm_div_pd (_mm_sub_pd (m, _mm_set1_pd (1.0)), _mm_add_pd (m, _mm_set1_pd (1.0)));
    const __m128d s2 = _mm_mul_pd (s, s);
    const auto step = [s2] (double c, __m128d rest) { return _mm_add_pd (_mm_set1_pd (c), _mm_mul_pd (s2, rest)); };
    const __m128d series = step (
        2.0, step (2.0 / 3.0,
                   step (2.0 / 5.0, step (2.0 / 7.0, step (2.0 / 9.0, step (2.0 / 11.0, _mm_set1_pd (2.0 / 13.0)))))));
    return _mm_add_pd (_mm_mul_pd (exponent, _mm_set1_pd (0.6931471805599453)), _mm_mul_pd (s, series));
}

/** asinh z = ln (sqrt (z^2 + 1) + |z|) in each lane, signed like z, within 1e-12 of std::asinh (relative) for
    |z| up to 1e150 (every float). */
inline __m128d fastAsinhLanes (__m128d z) noexcept
{
    const __m128d sign = _mm_set1_pd (-0.0);
    const __m128d a = _mm_andnot_pd (sign, z);
    const __m128d r = fastLnLanes (_mm_add_pd (_mm_sqrt_pd (_mm_add_pd (_mm_mul_pd (a, a), _mm_set1_pd (1.0))), a));
    return _mm_or_pd (r, _mm_and_pd (sign, z));
}

/** The decibel rule in each lane, relative error below 1e-8: anything at or below -100 dB (or NaN) is silence. */
inline __m128d fastDecibelsToGainLanes (__m128d dB) noexcept
{
    // 2^x with x = dB log2 (10) / 20: 2^n for the nearest whole n straight into the exponent bits, 2^f for the
    // rest (|f| <= 0.5) by the series of e^(f ln 2) to the seventh power (remainder below 6e-9).
    const __m128d x = _mm_mul_pd (_mm_min_pd (dB, _mm_set1_pd (700.0)), _mm_set1_pd (0.16609640474436813));
    const __m128i n = _mm_cvtpd_epi32 (x); // rounds to nearest
    const __m128d z = _mm_mul_pd (_mm_sub_pd (x, _mm_cvtepi32_pd (n)), _mm_set1_pd (0.6931471805599453));
    const __m128d z2 = _mm_mul_pd (z, z);
    const __m128d z4 = _mm_mul_pd (z2, z2);
    const auto pair = [z] (double a, double b)
    { return _mm_add_pd (_mm_set1_pd (a), _mm_mul_pd (z, _mm_set1_pd (b))); };
    const __m128d p = _mm_add_pd (_mm_add_pd (pair (1.0, 1.0), _mm_mul_pd (z2, pair (0.5, 1.0 / 6.0))),
                                  _mm_mul_pd (z4, _mm_add_pd (pair (1.0 / 24.0, 1.0 / 120.0),
                                                              _mm_mul_pd (z2, pair (1.0 / 720.0, 1.0 / 5040.0)))));
    const __m128i biased = _mm_unpacklo_epi32 (_mm_add_epi32 (n, _mm_set1_epi32 (1023)), _mm_setzero_si128());
    const __m128d scale = _mm_castsi128_pd (_mm_slli_epi64 (biased, 52));
    return _mm_and_pd (_mm_cmpgt_pd (dB, _mm_set1_pd (-100.0)), _mm_mul_pd (p, scale));
}
