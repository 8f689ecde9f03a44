#pragma once

#include "FastMath.h"

#include <emmintrin.h>

#include <array>
#include <cmath>
#include <utility>

/** The fixed tape-response core: a cascade of trapezoidal state-variable sections (fixed coefficients, so their
    frequencies scale with the sample rate), an asinh saturator and a slow gain-riding stage. */
class TapeMachine
{
    struct Section
    {
        double a1, a2, a3, m0, m1, m2;
    };

    // At 48 kHz: high-pass 20 Hz, +1.1 dB near 3.6 kHz, -0.4 dB near 1.2 kHz, low-pass 15.9 kHz, -1 dB dip near
    // 15 kHz and +0.5 dB near 28 Hz. The model's seventh section (a1 0.9158097717935422, a2 0.12667184037058246,
    // a3 0.017520838537730343, m0 1, m1 m2 0) passes its input exactly, so it is left out.
    static constexpr std::array<Section, 6> sections{{
        {0.9981580269373409, 0.0013065865481620173, 1.7103187689388812e-06, 1.0, -1.4084507042253522, -1.0},
        {0.6945392064508507, 0.16674411081720877, 0.04003171920891284, 1.0, 0.21283601105429645, 0.0},
        {0.9000690658845932, 0.07083697174515743, 0.0055749905826311605, 1.0, -0.06579517991431238, 0.0},
        {0.15922655695224278, 0.2705524423691134, 0.4597136650630904, 0.0, 0.0, 1.0},
        {0.12757855485256994, 0.19245181559719396, 0.29031290854060227, 1.0, -0.3258276209395677, 0.0},
        {0.9982581717351752, 0.0018058847135218321, 3.2669099946992355e-06, 1.0, 0.07600358944930206, 0.0},
    }};
    static constexpr size_t sectionCount = sections.size();

public:
    /** One sample through the core. */
    float process (float x) noexcept
    {
        double s1[sectionCount], s2[sectionCount];
        for (size_t k = 0; k < sectionCount; ++k)
        {
            s1[k] = states[k][0];
            s2[k] = states[k][1];
        }
        const auto y = static_cast<float> (filter (static_cast<double> (x), s1, s2));
        for (size_t k = 0; k < sectionCount; ++k)
            states[k] = {s1[k], s2[k]};
        return saturateAndRide (y);
    }

    /** Clears the filter states and the gain-riding envelope. */
    void clear() noexcept
    {
        for (auto& s : states)
            s = {0.0, 0.0};
        envelope = 1.0e-25;
    }

    /** Saturator drive (1 = none). */
    float drive = 1.0f;
    /** Level compensation applied after the saturator. */
    float compensation = 1.0f;

    /** Two cores run side by side, one channel in each half of an SSE2 register: the filter cascades with the same
        operations as process(), the saturators and riders with the same formulas in double. The states live here
        from construction to store(). */
    class Pair
    {
    public:
        /** Takes over the filter states and envelopes of `left` and `right`. */
        Pair (TapeMachine& leftCore, TapeMachine& rightCore) noexcept : left (leftCore), right (rightCore)
        {
            for (size_t k = 0; k < sectionCount; ++k)
            {
                s1[k] = _mm_set_pd (right.states[k][0], left.states[k][0]);
                s2[k] = _mm_set_pd (right.states[k][1], left.states[k][1]);
            }
            envelopes = _mm_set_pd (right.envelope, left.envelope);
        }

        /** `count` frames through both cores, in place, frame i with drives[i] and compensations[i]. The cascades
            run over all frames first, then the saturators and riders: each loop carries only its own short chain
            of states from frame to frame, so the processor overlaps consecutive frames. */
        void process (float* l, float* r, const float* drives, const float* compensations, int count) noexcept
        {
            for (int i = 0; i < count; ++i)
            {
                const __m128d y = filter (_mm_cvtps_pd (_mm_set_ps (0.0f, 0.0f, r[i], l[i])), s1, s2);
                alignas (16) float out[4];
                _mm_store_ps (out, _mm_mul_ps (_mm_cvtpd_ps (y), _mm_set1_ps (drives[i])));
                l[i] = out[0];
                r[i] = out[1];
            }
            for (int i = 0; i < count; ++i)
            {
                const __m128d y = saturateAndRide (_mm_cvtps_pd (_mm_set_ps (0.0f, 0.0f, r[i], l[i])),
                                                   _mm_set1_pd (static_cast<double> (compensations[i])));
                alignas (16) float out[4];
                _mm_store_ps (out, _mm_cvtpd_ps (y));
                l[i] = out[0];
                r[i] = out[1];
            }
        }

        /** Hands the filter states and envelopes back to the two cores. */
        void store() noexcept
        {
            for (size_t k = 0; k < sectionCount; ++k)
            {
                _mm_storel_pd (&left.states[k][0], s1[k]);
                _mm_storeh_pd (&right.states[k][0], s1[k]);
                _mm_storel_pd (&left.states[k][1], s2[k]);
                _mm_storeh_pd (&right.states[k][1], s2[k]);
            }
            _mm_storel_pd (&left.envelope, envelopes);
            _mm_storeh_pd (&right.envelope, envelopes);
        }

    private:
        // The saturator and rider of both channels on their driven, filtered samples `z`.
        __m128d saturateAndRide (__m128d z, __m128d compensations) noexcept
        {
            const __m128d m = _mm_mul_pd (fastAsinh (DoubleLanes (z)).v, _mm_set1_pd (1.597717524));
            const __m128d level = _mm_mul_pd (_mm_andnot_pd (_mm_set1_pd (-0.0), m), compensations);
            // Below the threshold level the target is 1e-25 and the logarithm's value is not used.
            const __m128d levelDb = _mm_mul_pd (_mm_set1_pd (20.0 * 0.4342944819032518), fastLn (DoubleLanes (level)).v);
            const __m128d over = _mm_mul_pd (_mm_set1_pd (ratio - 1.0), _mm_sub_pd (levelDb, _mm_set1_pd (threshold)));
            const __m128d target = _mm_add_pd (_mm_set1_pd (1.0e-25),
                                               _mm_and_pd (_mm_cmpgt_pd (level, _mm_set1_pd (thresholdLevel)), over));
            const __m128d rising = _mm_cmplt_pd (envelopes, target);
            const __m128d coefficient =
                _mm_or_pd (_mm_and_pd (rising, _mm_set1_pd (release)), _mm_andnot_pd (rising, _mm_set1_pd (attack)));
            envelopes = _mm_add_pd (target, _mm_mul_pd (_mm_sub_pd (envelopes, target), coefficient));
            const __m128d gain = fineDecibelsToGain (DoubleLanes (_mm_sub_pd (envelopes, _mm_set1_pd (1.0e-25)))).v;
            const __m128d scale = _mm_set1_pd (0.812830627 * 0.676083088 * 1.083927155);
            return _mm_mul_pd (_mm_mul_pd (_mm_mul_pd (scale, compensations), m), gain);
        }

        TapeMachine& left;
        TapeMachine& right;
        __m128d s1[sectionCount], s2[sectionCount];
        __m128d envelopes;
    };

private:
    static constexpr double threshold = -12.69999869912863;
    static constexpr double ratio = 0.19999999761581425;
    static constexpr double attack = 0.9997916883696524;
    static constexpr double release = 0.9998616740232795;
    // The level at which the rider starts to act, 10^(threshold / 20): below it no logarithm is needed.
    static constexpr double thresholdLevel = 0.23173949970408805;

    static double plus (double a, double b) noexcept { return a + b; }
    static double minus (double a, double b) noexcept { return a - b; }
    static double times (double a, double b) noexcept { return a * b; }
    static double toFloatPrecision (double v) noexcept { return static_cast<float> (v); }
    static __m128d plus (__m128d a, __m128d b) noexcept { return _mm_add_pd (a, b); }
    static __m128d minus (__m128d a, __m128d b) noexcept { return _mm_sub_pd (a, b); }
    static __m128d times (__m128d a, double b) noexcept { return _mm_mul_pd (a, _mm_set1_pd (b)); }
    static __m128d times (double a, __m128d b) noexcept { return _mm_mul_pd (_mm_set1_pd (a), b); }
    static __m128d toFloatPrecision (__m128d v) noexcept { return _mm_cvtps_pd (_mm_cvtpd_ps (v)); }

    // The cascade on one channel (double) or on two side by side (__m128d); each section's output is rounded to
    // float before the next, as the model does. Sections with a zero output weight skip it (adding 0 * v is exact).
    template <typename Lanes> static Lanes filter (Lanes v, Lanes* s1, Lanes* s2) noexcept
    {
        filterSections (v, s1, s2, std::make_index_sequence<sectionCount>{});
        return v;
    }

    template <typename Lanes, size_t... k>
    static void filterSections (Lanes& v, Lanes* s1, Lanes* s2, std::index_sequence<k...>) noexcept
    {
        (section<k> (v, s1[k], s2[k]), ...);
    }

    // One section, unrolled with its coefficients known, so that a zero output weight drops its term (adding
    // 0 * band to a finite sum changes nothing) and a unit weight its multiplication.
    template <size_t k, typename Lanes> static void section (Lanes& v, Lanes& s1, Lanes& s2) noexcept
    {
        constexpr Section c = sections[k];
        const Lanes w = minus (v, s2);
        const Lanes band = plus (times (c.a1, s1), times (c.a2, w));
        const Lanes low = plus (plus (s2, times (c.a2, s1)), times (c.a3, w));
        s1 = minus (times (2.0, band), s1);
        s2 = minus (times (2.0, low), s2);
        if constexpr (c.m0 == 0.0)
            v = toFloatPrecision (times (c.m2, low));
        else if constexpr (c.m2 != 0.0)
            v = toFloatPrecision (minus (plus (v, times (c.m1, band)), low)); // m0 1, m2 -1
        else if constexpr (c.m1 != 0.0)
            v = toFloatPrecision (plus (v, times (c.m1, band)));
        static_assert (c.m0 == 0.0 ? (c.m1 == 0.0 && c.m2 == 1.0) : (c.m0 == 1.0 && (c.m2 == 0.0 || c.m2 == -1.0)));
    }

    // The saturator and the gain rider on one filtered sample.
    float saturateAndRide (float y) noexcept
    {
        const float m = static_cast<float> (fastAsinh (static_cast<double> (drive * y))) * 1.597717524f;
        const float level = std::abs (m) * compensation;
        double target = 1.0e-25;
        if (level > thresholdLevel)
        {
            const double levelDb = 20.0 * 0.4342944819032518 * fastLn (static_cast<double> (level));
            target += (ratio - 1.0) * (levelDb - threshold);
        }
        envelope = target + (envelope - target) * (envelope < target ? release : attack);
        const float gain = fastDecibelsToGain (static_cast<float> (envelope - 1.0e-25));
        return 0.812830627f * 0.676083088f * 1.083927155f * compensation * m * gain;
    }

    std::array<std::array<double, 2>, sectionCount> states{};
    double envelope = 1.0e-25;
};
