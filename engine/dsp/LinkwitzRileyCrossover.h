#pragma once

#include "FastTrig.h"

#include <juce_core/juce_core.h>

#include <emmintrin.h>

#include <cmath>

/** A fourth-order Linkwitz-Riley low/high split of one channel, the arithmetic of juce::dsp::LinkwitzRileyFilter
    with the low-pass and high-pass sharing their identical first stage and their coefficients. */
class LinkwitzRileyCrossover
{
public:
    /** Stores the sample rate in Hz and recomputes the coefficients. */
    void setSampleRate (double rate) noexcept
    {
        sampleRate = rate;
        update();
    }

    /** Sets the crossover in Hz (above 0, below half the rate) and recomputes the coefficients. */
    void setCutoffFrequency (float frequencyHz) noexcept
    {
        cutoff = frequencyHz;
        update();
    }

    /** Takes the cutoff and coefficients of a crossover at the same sample rate, sparing their computation. */
    void copyCutoff (const LinkwitzRileyCrossover& other) noexcept
    {
        cutoff = other.cutoff;
        g = other.g;
        R2 = other.R2;
        h = other.h;
    }

    /** Clears the filter state. */
    void reset() noexcept { s1 = s2 = s3 = s4 = s5 = s6 = 0.0f; }

    /** Splits one sample into its low and high bands. */
    void processSample (float x, float& low, float& high) noexcept
    {
        const float k = R2 + g;
        float yH, yL, unused;
        stage (x, s1, s2, g, k, h, yH, yL);
        stage (yL, s3, s4, g, k, h, unused, low);
        stage (yH, s5, s6, g, k, h, high, unused);
    }

    /** Two crossovers with one cutoff (the left one's), side by side in an SSE2 register: the same operations as
        processSample, so the bands are identical. The states live here from construction to store(). */
    class Pair
    {
    public:
        /** Takes over the states of `left` and `right` and the left one's coefficients. */
        Pair (LinkwitzRileyCrossover& leftBands, LinkwitzRileyCrossover& rightBands) noexcept
            : left (leftBands), right (rightBands)
        {
            a1 = _mm_setr_ps (left.s1, right.s1, left.s1, right.s1);
            b1 = _mm_setr_ps (left.s2, right.s2, left.s2, right.s2);
            a2 = _mm_setr_ps (left.s3, left.s5, right.s3, right.s5);
            b2 = _mm_setr_ps (left.s4, left.s6, right.s4, right.s6);
            takeCoefficients (left);
        }

        /** Uses the coefficients of `source` from the next frame on. */
        void takeCoefficients (const LinkwitzRileyCrossover& source) noexcept
        {
            g = _mm_set1_ps (source.g);
            k = _mm_set1_ps (source.R2 + source.g);
            h = _mm_set1_ps (source.h);
        }

        /** Splits one frame, left and right in the two lowest lanes: lanes low left, low right, high left, high
            right. */
        __m128 process (__m128 frame) noexcept
        {
            __m128 yH, yL;
            stage (_mm_movelh_ps (frame, frame), a1, b1, g, k, h, yH, yL);
            // The second stages of both bands and both channels in one pass: low, high, low, high.
            __m128 yH2, yL2;
            stage (_mm_unpacklo_ps (yL, yH), a2, b2, g, k, h, yH2, yL2);
            return _mm_shuffle_ps (yL2, yH2, _MM_SHUFFLE (3, 1, 2, 0));
        }

        /** Hands the states back to the two crossovers. */
        void store() noexcept
        {
            alignas (16) float v[4];
            _mm_store_ps (v, a1);
            left.s1 = v[0];
            right.s1 = v[1];
            _mm_store_ps (v, b1);
            left.s2 = v[0];
            right.s2 = v[1];
            _mm_store_ps (v, a2);
            left.s3 = v[0];
            left.s5 = v[1];
            right.s3 = v[2];
            right.s5 = v[3];
            _mm_store_ps (v, b2);
            left.s4 = v[0];
            left.s6 = v[1];
            right.s4 = v[2];
            right.s6 = v[3];
        }

    private:
        LinkwitzRileyCrossover& left;
        LinkwitzRileyCrossover& right;
        __m128 a1, b1, a2, b2, g, k, h;
    };

private:
    static float plus (float a, float b) noexcept { return a + b; }
    static float minus (float a, float b) noexcept { return a - b; }
    static float times (float a, float b) noexcept { return a * b; }
    static __m128 plus (__m128 a, __m128 b) noexcept { return _mm_add_ps (a, b); }
    static __m128 minus (__m128 a, __m128 b) noexcept { return _mm_sub_ps (a, b); }
    static __m128 times (__m128 a, __m128 b) noexcept { return _mm_mul_ps (a, b); }

    // One second-order state-variable stage on one channel (float) or on four lanes (__m128), k = R2 + g.
    template <typename Lanes>
    static void stage (Lanes x, Lanes& a, Lanes& b, Lanes g, Lanes k, Lanes h, Lanes& yH, Lanes& yL) noexcept
    {
        yH = times (minus (minus (x, times (k, a)), b), h);
        const Lanes yB = plus (times (g, yH), a);
        a = plus (times (g, yH), yB);
        yL = plus (times (g, yB), b);
        b = plus (times (g, yB), yL);
    }

    void update() noexcept
    {
        // tan in single precision: the coefficient is stored as a float anyway, and it runs per sample in a sweep.
        g = fastTan (static_cast<float> (juce::MathConstants<double>::pi * cutoff / sampleRate));
        R2 = static_cast<float> (std::sqrt (2.0));
        h = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
    }

    double sampleRate = 44100.0;
    float cutoff = 2000.0f;
    float g = 0.0f, R2 = 0.0f, h = 0.0f;
    float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f, s5 = 0.0f, s6 = 0.0f;
};
