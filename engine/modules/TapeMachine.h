#pragma once

#include "dsp/FastMath.h"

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
    // 15 kHz and +0.7 dB near 28 Hz. The model's seventh section (a1 0.9158097717935422, a2 0.12667184037058246,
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

    // Each section's two integrator states.
    template <typename T> using States = std::array<std::array<T, 2>, sectionCount>;

public:
    /** One sample through the core: the one-value road of the kernels Pair runs lane by lane. */
    float process (float x) noexcept
    {
        // The cascade works on the states in place. Copied out into an array per state, GCC 12's basic-block
        // vectoriser paired neighbouring sections' roundings to float, and value numbering then dropped them.
        const float driven = static_cast<float> (filter (static_cast<double> (x), states)) * drive;
        return static_cast<float> (
            saturateAndRide (static_cast<double> (driven), static_cast<double> (compensation), envelope));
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

    /** Two cores run side by side, one channel in each lane of DoubleLanes, with process()'s operations lane by
        lane, so each channel gets what process() gives it. The states live here from construction to store(). */
    class Pair
    {
    public:
        /** Takes over the filter states and envelopes of `left` and `right`. */
        Pair (TapeMachine& leftCore, TapeMachine& rightCore) noexcept : left (leftCore), right (rightCore)
        {
            for (size_t k = 0; k < sectionCount; ++k)
                for (size_t j = 0; j < 2; ++j)
                    states[k][j] = DoubleLanes::of (left.states[k][j], right.states[k][j]);
            envelopes = DoubleLanes::of (left.envelope, right.envelope);
        }

        /** `count` frames through both cores, in place, frame i with drives[i] and compensations[i]. The cascades
            run over all frames first, then the saturators and riders: each loop carries only its own short chain
            of states from frame to frame, so the processor overlaps consecutive frames. */
        void process (float* l, float* r, const float* drives, const float* compensations, int count) noexcept
        {
            for (int i = 0; i < count; ++i)
            {
                const DoubleLanes y = filter (lanes::toDouble (FloatLanes::pair (l[i], r[i])), states);
                const FloatLanes driven = lanes::toFloat (y) * drives[i];
                l[i] = driven.lane (0);
                r[i] = driven.lane (1);
            }
            for (int i = 0; i < count; ++i)
            {
                const FloatLanes out =
                    lanes::toFloat (saturateAndRide (lanes::toDouble (FloatLanes::pair (l[i], r[i])),
                                                     DoubleLanes (static_cast<double> (compensations[i])), envelopes));
                l[i] = out.lane (0);
                r[i] = out.lane (1);
            }
        }

        /** Hands the filter states and envelopes back to the two cores. */
        void store() noexcept
        {
            for (size_t k = 0; k < sectionCount; ++k)
                for (size_t j = 0; j < 2; ++j)
                {
                    left.states[k][j] = states[k][j].lane (0);
                    right.states[k][j] = states[k][j].lane (1);
                }
            left.envelope = envelopes.lane (0);
            right.envelope = envelopes.lane (1);
        }

    private:
        TapeMachine& left;
        TapeMachine& right;
        States<DoubleLanes> states;
        DoubleLanes envelopes;
    };

private:
    static constexpr double threshold = -12.69999869912863;
    static constexpr double ratio = 0.19999999761581425;
    static constexpr double attack = 0.9997916883696524;
    static constexpr double release = 0.9998616740232795;
    // The level at which the rider starts to act, 10^(threshold / 20): below it no logarithm is needed.
    static constexpr double thresholdLevel = 0.23173949970408805;

    // The cascade on one channel (double) or on two side by side (DoubleLanes); each section's output is rounded to
    // float before the next, as the model does.
    template <typename T> static T filter (T v, States<T>& s) noexcept
    {
        filterSections (v, s, std::make_index_sequence<sectionCount>{});
        return v;
    }

    template <typename T, size_t... k>
    static void filterSections (T& v, States<T>& s, std::index_sequence<k...>) noexcept
    {
        (section<k> (v, s[k][0], s[k][1]), ...);
    }

    // One section, unrolled with its coefficients known, so that a zero output weight drops its term (adding
    // 0 * band to a finite sum changes nothing) and a unit weight its multiplication.
    template <size_t k, typename T> static void section (T& v, T& s1, T& s2) noexcept
    {
        constexpr Section c = sections[k];
        const T w = v - s2;
        const T band = c.a1 * s1 + c.a2 * w;
        const T low = s2 + c.a2 * s1 + c.a3 * w;
        s1 = 2.0 * band - s1;
        s2 = 2.0 * low - s2;
        if constexpr (c.m0 == 0.0)
            v = inFloatPrecision (c.m2 * low);
        else if constexpr (c.m2 != 0.0)
            v = inFloatPrecision (v + c.m1 * band - low); // m0 1, m2 -1
        else if constexpr (c.m1 != 0.0)
            v = inFloatPrecision (v + c.m1 * band);
        static_assert (c.m0 == 0.0 ? (c.m1 == 0.0 && c.m2 == 1.0) : (c.m0 == 1.0 && (c.m2 == 0.0 || c.m2 == -1.0)));
    }

    // v rounded to float and back.
    template <typename T> static T inFloatPrecision (T v) noexcept { return lanes::toDouble (lanes::toFloat (v)); }

    // The saturator and the gain rider on driven, filtered samples `z` (one channel in double, or two side by side
    // in DoubleLanes), with the level compensation `compensations`; `envelopes` carries the rider on.
    template <typename T> static T saturateAndRide (T z, T compensations, T& envelopes) noexcept
    {
        const T m = fastAsinh (z) * 1.597717524;
        const T level = lanes::abs (m) * compensations;
        // Below the threshold level the target is 1e-25: one value skips the logarithm, lanes drop its value.
        const T over = lanes::choose (
            level > T (thresholdLevel),
            [level]
            {
                const T levelDb = 20.0 * 0.4342944819032518 * fastLn (level);
                return (ratio - 1.0) * (levelDb - threshold);
            },
            [] { return T (0.0); });
        const T target = 1.0e-25 + over;
        envelopes = target + (envelopes - target) * lanes::select (envelopes < target, T (release), T (attack));
        const T gain = fineDecibelsToGain (envelopes - 1.0e-25);
        return 0.812830627 * 0.676083088 * 1.083927155 * compensations * m * gain;
    }

    States<double> states{};
    double envelope = 1.0e-25;
};
