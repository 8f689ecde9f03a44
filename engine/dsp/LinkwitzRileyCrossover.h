#pragma once

#include "dsp/FastTrig.h"
#include "dsp/Lanes.h"

#include <juce_core/juce_core.h>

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
    void split (float x, float& low, float& high) noexcept
    {
        const float k = R2 + g;
        float yH, yL, unused;
        stage (x, s1, s2, g, k, h, yH, yL);
        stage (yL, s3, s4, g, k, h, unused, low);
        stage (yH, s5, s6, g, k, h, high, unused);
    }

    /** Two crossovers with one cutoff (the left one's), side by side in lanes: split()'s operations lane by lane,
        so the bands are identical. The states live here from construction to store(). */
    class Pair
    {
    public:
        /** Takes over the states of `left` and `right` and the left one's coefficients. */
        Pair (LinkwitzRileyCrossover& leftBands, LinkwitzRileyCrossover& rightBands) noexcept
            : left (leftBands), right (rightBands)
        {
            a1 = FloatLanes::pair (left.s1, right.s1);
            b1 = FloatLanes::pair (left.s2, right.s2);
            // The second stages of both bands: the low band's of left and right in lanes 0 and 1, the high band's
            // in lanes 2 and 3.
            a2 = FloatLanes::of (left.s3, right.s3, left.s5, right.s5);
            b2 = FloatLanes::of (left.s4, right.s4, left.s6, right.s6);
            takeCoefficients (left);
        }

        /** Uses the coefficients of `source` from the next frame on. */
        void takeCoefficients (const LinkwitzRileyCrossover& source) noexcept
        {
            g = source.g;
            k = source.R2 + source.g;
            h = source.h;
        }

        /** Splits one frame, left and right in lanes 0 and 1: their low bands into lanes 0 and 1 of `low`, their
            high bands into lanes 0 and 1 of `high`. */
        void split (FloatLanes frame, FloatLanes& low, FloatLanes& high) noexcept
        {
            FloatLanes yH, yL;
            stage (frame, a1, b1, g, k, h, yH, yL);
            // Both bands' second stages in one pass.
            FloatLanes yH2, yL2;
            stage (FloatLanes::joinPairs (yL, yH), a2, b2, g, k, h, yH2, yL2);
            low = yL2;
            high = yH2.upperHalf();
        }

        /** Hands the states back to the two crossovers. */
        void store() noexcept
        {
            float v[FloatLanes::size];
            a1.store (v);
            left.s1 = v[0];
            right.s1 = v[1];
            b1.store (v);
            left.s2 = v[0];
            right.s2 = v[1];
            a2.store (v);
            left.s3 = v[0];
            right.s3 = v[1];
            left.s5 = v[2];
            right.s5 = v[3];
            b2.store (v);
            left.s4 = v[0];
            right.s4 = v[1];
            left.s6 = v[2];
            right.s6 = v[3];
        }

    private:
        LinkwitzRileyCrossover& left;
        LinkwitzRileyCrossover& right;
        FloatLanes a1, b1, a2, b2, g, k, h;
    };

private:
    // One second-order state-variable stage on one channel (float) or lane by lane (FloatLanes), k = R2 + g.
    template <typename T> static void stage (T x, T& a, T& b, T g, T k, T h, T& yH, T& yL) noexcept
    {
        yH = (x - k * a - b) * h;
        const T yB = g * yH + a;
        a = g * yH + yB;
        yL = g * yB + b;
        b = g * yB + yL;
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
