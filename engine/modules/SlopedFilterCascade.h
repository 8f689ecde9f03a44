#pragma once

#include "BiquadSection.h"
#include "FastTanh.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

/** Which side of the cut-off a SlopedFilterCascade passes. */
enum class PassBand
{
    low,
    high
};

/**
    The filter of the low-pass and high-pass modules: four second-order sections per channel whose slope index
    (0..4) chooses how many poles cut (2, 3, 4, 5 or 8) and a resonant first section, followed by a soft clipper.

    Sections a slope leaves unused become Butterworth all-passes at the cut-off, so every slope has the same
    eight-pole phase layout. Cut-off and Q glide over 10 ms; the sections are redesigned only when the glide
    has moved by more than 0.1 Hz or 0.001, or the slope has changed, once per frame for both channels.
*/
template <PassBand band> class SlopedFilterCascade
{
public:
    /** One channel's four sections, section 0 first. */
    using Sections = std::array<BiquadSection, 4>;

    /** Fills one channel's sections for cut-off f (Hz), resonance q and slope 0..4 at `rate`; the state words
        are left as they are. */
    static void designSections (Sections& sections, float f, float q, int slope, float rate) noexcept
    {
        // The pre-warp in float, as precise as the sections it feeds; the poles are then placed in double, since
        // near 20 Hz they sit so close to 1 that float differences would move them.
        const double k = std::tan (juce::MathConstants<float>::pi * f / rate);
        const double d = 1.0 / k;
        setSecondOrder (sections[0], k, d, q);
        if (slope == 1)
            setFirstOrder (sections[1], k);
        else if (slope >= 2)
            setSecondOrder (sections[1], k, d, 0.707);
        if (slope == 3)
            setFirstOrder (sections[2], k);
        if (slope == 4)
        {
            sections[2].copyCoefficients (sections[1]);
            sections[3].copyCoefficients (sections[1]);
            return;
        }

        // The sections the slope leaves unused: all-passes with the poles of a Butterworth section at f.
        BiquadSection allPass;
        const double sqrt2 = juce::MathConstants<double>::sqrt2;
        const double n = 1.0 / (1.0 + sqrt2 * d + d * d);
        allPass.a1 = static_cast<float> (2.0 * n * (1.0 - d * d));
        allPass.a2 = static_cast<float> ((1.0 - sqrt2 * d + d * d) * n);
        allPass.b0 = allPass.a2;
        allPass.b1 = allPass.a1;
        allPass.b2 = 1.0f;
        for (size_t i = slope == 0 ? 1 : (slope == 3 ? 3 : 2); i < sections.size(); ++i)
            sections[i].copyCoefficients (allPass);
    }

    /** The clipper after the sections: the input itself up to 0.667 in magnitude, then a tanh bend that leaves the
        knee with slope 1 and approaches 1, so a resonant or boosted signal stays bounded without a step. */
    static float softClip (float y) noexcept
    {
        constexpr float knee = 0.667f, room = 1.0f - knee;
        const float a = std::abs (y);
        if (a <= knee)
            return y;
        return std::copysign (knee + room * fastTanh ((a - knee) / room), y);
    }

    /** Stores the rate and gives both glides their 10 ms ramps. */
    void prepare (float rate) noexcept
    {
        sampleRate = rate;
        const int steps = static_cast<int> (std::floor (rate * 0.01f));
        frequencyGlide.reset (steps > 0 ? steps : 0);
        qGlide.reset (steps > 0 ? steps : 0);
    }

    /** Clears the state words, jumps the glides to (frequency, q) and designs the sections for them. */
    void reset (float frequency, float q, int slope) noexcept
    {
        for (auto& channel : sections)
            for (auto& section : channel)
                section.reset();
        frequencyGlide.setCurrentAndTargetValue (frequency);
        qGlide.setCurrentAndTargetValue (q);
        lastFrequency = frequency;
        lastQ = q;
        lastSlope = slope;
        setFilter (frequency, q, slope);
    }

    /** Designs both channels' sections for the values limited to their ranges (the cut-off to 20 Hz .. 0.45 of
        the rate, at most 20 kHz); nothing happens without a rate. */
    void setFilter (float frequency, float q, int slope) noexcept
    {
        const float highest = std::min (sampleRate * 0.45f, 20000.0f);
        frequency = juce::jlimit (20.0f, std::max (20.0f, highest), frequency);
        if (sampleRate <= 0.0f)
            return;
        designSections (sections[0], frequency, juce::jlimit (0.1f, 18.0f, q), juce::jlimit (0, 4, slope), sampleRate);
        for (size_t i = 0; i < sections[1].size(); ++i)
            sections[1][i].copyCoefficients (sections[0][i]);
    }

    /** Filters and clips one sample of `channel`; an even channel first moves the glides toward the swept
        cut-off and Q, redesigning the sections when they have moved enough or the slope has changed. */
    float process (float xi, int channel, float frequency, float q, int slope) noexcept
    {
        if ((channel & 1) == 0)
        {
            frequencyGlide.setTargetValue (frequency);
            qGlide.setTargetValue (q);
            const float fs = frequencyGlide.getNextValue();
            const float qs = qGlide.getNextValue();
            // The slope does not glide: a new one is designed at once, even with cut-off and Q held.
            if (std::abs (fs - lastFrequency) > 0.1f || std::abs (qs - lastQ) > 0.001f || slope != lastSlope)
            {
                setFilter (fs, qs, slope);
                lastFrequency = fs;
                lastQ = qs;
                lastSlope = slope;
            }
        }
        float y = xi;
        for (auto& section : sections[(size_t)(channel & 1)])
            y = section.processSample (y);
        return softClip (y);
    }

    /** One channel's sections (0 or 1), for inspection. */
    const Sections& channelSections (int channel) const noexcept { return sections[(size_t)(channel & 1)]; }

private:
    // Second-order pass section at the pre-warped cut-off k = tan (pi f / rate), d = 1 / k.
    static void setSecondOrder (BiquadSection& s, double k, double d, double q) noexcept
    {
        if constexpr (band == PassBand::high)
        {
            const double n = 1.0 / (1.0 + k / q + k * k);
            s.b0 = static_cast<float> (n);
            s.b1 = static_cast<float> (-2.0 * n);
            s.b2 = static_cast<float> (n);
            s.a1 = static_cast<float> (2.0 * n * (k * k - 1.0));
            s.a2 = static_cast<float> ((1.0 - k / q + k * k) * n);
        }
        else
        {
            const double n = 1.0 / (1.0 + d / q + d * d);
            s.b0 = static_cast<float> (n);
            s.b1 = static_cast<float> (2.0 * n);
            s.b2 = static_cast<float> (n);
            s.a1 = static_cast<float> (2.0 * n * (1.0 - d * d));
            s.a2 = static_cast<float> ((1.0 - d / q + d * d) * n);
        }
    }

    // First-order pass section at the pre-warped cut-off k.
    static void setFirstOrder (BiquadSection& s, double k) noexcept
    {
        const double n = 1.0 / (k + 1.0);
        s.b0 = static_cast<float> (band == PassBand::high ? n : k * n);
        s.b1 = band == PassBand::high ? -s.b0 : s.b0;
        s.b2 = 0.0f;
        s.a1 = static_cast<float> ((k - 1.0) * n);
        s.a2 = 0.0f;
    }

    float sampleRate = 44100.0f;
    std::array<Sections, 2> sections;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> frequencyGlide;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> qGlide;
    float lastFrequency = 0.0f;
    float lastQ = 0.0f;
    int lastSlope = 0;
};
