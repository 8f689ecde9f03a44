#pragma once

#include "FastTan.h"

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
    void processSample (float x, float& low, float& high) noexcept
    {
        const float yH = (x - (R2 + g) * s1 - s2) * h;
        const float yB = g * yH + s1;
        s1 = g * yH + yB;
        const float yL = g * yB + s2;
        s2 = g * yB + yL;

        low = secondStage (yL, s3, s4, false);
        high = secondStage (yH, s5, s6, true);
    }

private:
    float secondStage (float x, float& a, float& b, bool highOut) const noexcept
    {
        const float yH = (x - (R2 + g) * a - b) * h;
        const float yB = g * yH + a;
        a = g * yH + yB;
        const float yL = g * yB + b;
        b = g * yB + yL;
        return highOut ? yH : yL;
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
