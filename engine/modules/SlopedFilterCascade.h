#pragma once

#include "dsp/BiquadSection.h"
#include "dsp/FastTrig.h"
#include "dsp/FastTanh.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <cstdint>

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
    has moved by more than 0.1 Hz or 0.001, or the slope has changed, once per frame for both channels, which
    share one set of coefficients.
*/
template <PassBand band> class SlopedFilterCascade
{
    static constexpr float knee = 0.667f, room = 1.0f - knee;
    static constexpr size_t sectionCount = 4;

    // The state words of the four sections, on one channel (float) or on both side by side (FloatLanes).
    template <typename T> using States = std::array<BiquadState<T>, sectionCount>;

public:
    /** One channel's four sections, section 0 first. */
    using Sections = std::array<BiquadSection, sectionCount>;

    /** Fills one channel's sections for cut-off f (Hz), resonance q and slope 0..4 at `rate`; the state words
        are left as they are. */
    static void designSections (Sections& sections, float f, float q, int slope, float rate) noexcept
    {
        // The pre-warp in float, as precise as the sections it feeds (fastTan is within a relative 6e-8 of tan).
        designPrewarped (sections, fastTan (juce::MathConstants<float>::pi * f / rate), q, slope);
    }

    /** designSections for the pre-warped cut-off k = tan (pi f / rate). */
    static void designPrewarped (Sections& sections, float prewarped, float q, int slope) noexcept
    {
        // In double: near 20 Hz the poles sit so close to 1 that float differences would move them. Each section
        // needs one reciprocal, that of its denominator q (1 + k^2) + k (k + 1 for a first-order one), and the
        // reciprocals do not depend on one another.
        const double k = prewarped;
        const double kk = k * k;
        setSecondOrder (sections[0], k, q, 1.0 / (static_cast<double> (q) * (1.0 + kk) + k));
        size_t used = 1;
        if (slope == 1)
            setFirstOrder (sections[used++], k, 1.0 / (k + 1.0));
        else if (slope >= 2)
            setSecondOrder (sections[used++], k, steepQ, 1.0 / (steepQ * (1.0 + kk) + k));
        if (slope == 3)
            setFirstOrder (sections[used++], k, 1.0 / (k + 1.0));
        if (slope == 4)
            for (; used < sections.size(); ++used)
                sections[used].copyCoefficients (sections[1]);
        if (used < sections.size())
            fillAllPasses (sections, used, k, 1.0 / (butterworthQ * (1.0 + kk) + k));
    }

    /** The clipper after the sections, on one value or lane by lane: the input itself up to 0.667 in magnitude,
        then a tanh bend that leaves the knee with slope 1 and approaches 1, so a resonant or boosted signal stays
        bounded without a step. */
    template <typename T> static forcedinline T softClip (T y) noexcept
    {
        const T a = lanes::abs (y);
        const auto above = a > T (knee);
        // Most samples lie below the knee: the bend is computed only when some lane passes it.
        if (!lanes::any (above))
            return y;
        return lanes::select (above, lanes::copySign (knee + room * fastTanhOfMagnitude ((a - knee) / room), y), y);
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
        for (auto& channel : states)
            channel = {};
        frequencyGlide.setCurrentAndTargetValue (frequency);
        qGlide.setCurrentAndTargetValue (q);
        lastFrequency = frequency;
        lastQ = q;
        lastSlope = slope;
        setFilter (frequency, q, slope);
    }

    /** Designs the sections for the values limited to their ranges (the cut-off to 20 Hz .. 0.45 of the rate, at
        most 20 kHz); nothing happens without a rate. */
    void setFilter (float frequency, float q, int slope) noexcept { designLimited (coefficients, frequency, q, slope); }

    /** Moves the glides one frame toward the swept cut-off and Q; when they have moved enough or the slope has
        changed, designs the sections into `target` and returns true. */
    forcedinline bool glide (float frequency, float q, int slope, Sections& target) noexcept
    {
        frequencyGlide.setTargetValue (frequency);
        qGlide.setTargetValue (q);
        const float fs = frequencyGlide.getNextValue();
        const float qs = qGlide.getNextValue();
        // The slope does not glide: a new one is designed at once, even with cut-off and Q held.
        if (std::abs (fs - lastFrequency) > 0.1f || std::abs (qs - lastQ) > 0.001f || slope != lastSlope)
        {
            designLimited (target, fs, qs, slope);
            lastFrequency = fs;
            lastQ = qs;
            lastSlope = slope;
            return true;
        }
        return false;
    }

    /** Makes `designed` (from glide) the sections that process() and the next StereoRun use. */
    void keep (const Sections& designed) noexcept
    {
        if (&designed != &coefficients)
            coefficients = designed;
    }

    /** Filters and clips one sample of `channel`; an even channel first moves the glides. */
    forcedinline float process (float xi, int channel, float frequency, float q, int slope) noexcept
    {
        if ((channel & 1) == 0)
            glide (frequency, q, slope, coefficients);
        return filterAndClip (coefficients, states[(size_t)(channel & 1)], xi);
    }

    /** Both channels' sections side by side, channel 0 in lane 0 and channel 1 in lane 1: process()'s operations
        lane by lane, so the results are identical. It holds the state words from construction to store(); the
        cascade's own process() must not run in between. */
    class StereoRun
    {
    public:
        /** Takes over the state words of both channels. */
        explicit StereoRun (SlopedFilterCascade& owner) noexcept : cascade (owner)
        {
            for (size_t k = 0; k < sectionCount; ++k)
            {
                const auto& left = cascade.states[0][k];
                const auto& right = cascade.states[1][k];
                frameStates[k] = {FloatLanes::pair (left.z1, right.z1), FloatLanes::pair (left.z2, right.z2)};
            }
        }

        /** One frame (channel 0 in lane 0, channel 1 in lane 1) through `sections` and the clipper. */
        forcedinline FloatLanes process (FloatLanes x, const Sections& sections) noexcept
        {
            return filterAndClip (sections, frameStates, x);
        }

        /** Hands the state words back to the cascade. */
        void store() noexcept
        {
            for (size_t k = 0; k < sectionCount; ++k)
            {
                const auto& s = frameStates[k];
                cascade.states[0][k] = {s.z1.first(), s.z2.first()};
                cascade.states[1][k] = {s.z1.lane (1), s.z2.lane (1)};
            }
        }

    private:
        SlopedFilterCascade& cascade;
        States<FloatLanes> frameStates;
    };

    /** The sections' coefficients, which both channels share (their state words are unused), for inspection. */
    const Sections& sectionCoefficients() const noexcept { return coefficients; }

private:
    // One sample, or one frame in lanes, through the four sections and the clipper.
    template <typename T> static forcedinline T filterAndClip (const Sections& sections, States<T>& s, T x) noexcept
    {
        // Written out section by section, at fixed indexes. (GCC 12 at -O2 still keeps seven of the stereo run's
        // eight state words on the stack, a store and a load each a frame.)
        x = sections[0].filter (x, s[0].z1, s[0].z2);
        x = sections[1].filter (x, s[1].z1, s[1].z2);
        x = sections[2].filter (x, s[2].z1, s[2].z2);
        x = sections[3].filter (x, s[3].z1, s[3].z2);
        return softClip (x);
    }

    void designLimited (Sections& target, float frequency, float q, int slope) const noexcept
    {
        const float highest = std::min (sampleRate * 0.45f, 20000.0f);
        frequency = juce::jlimit (20.0f, std::max (20.0f, highest), frequency);
        if (sampleRate <= 0.0f)
            return;
        designSections (target, frequency, juce::jlimit (0.1f, 18.0f, q), juce::jlimit (0, 4, slope), sampleRate);
    }

    // Q of the Butterworth all-passes (1 / sqrt 2) and of the steeper slopes' second section.
    static constexpr double butterworthQ = 0.70710678118654752, steepQ = 0.707;

    // The feedback coefficients of a second-order section with `q` at the pre-warped cut-off k, from r, the
    // reciprocal of q (1 + k^2) + k: the bilinear design's a1 and a2 with numerator and denominator times q k^2
    // (low-pass) or q (high-pass), so that the cut-off needs no reciprocal of its own.
    static void setPoles (BiquadSection& s, double k, double q, double r) noexcept
    {
        s.a1 = static_cast<float> (2.0 * (k * k - 1.0) * (q * r));
        s.a2 = static_cast<float> ((q * (1.0 + k * k) - k) * r);
    }

    // Second-order pass section (low-pass b = q r k^2 (1, 2, 1), high-pass b = q r (1, -2, 1)).
    static void setSecondOrder (BiquadSection& s, double k, double q, double r) noexcept
    {
        setPoles (s, k, q, r);
        const double b0 = band == PassBand::high ? q * r : k * k * (q * r);
        s.b0 = static_cast<float> (b0);
        s.b1 = static_cast<float> (band == PassBand::high ? -2.0 * b0 : 2.0 * b0);
        s.b2 = static_cast<float> (b0);
    }

    // First-order pass section at the pre-warped cut-off k, from r = 1 / (k + 1).
    static void setFirstOrder (BiquadSection& s, double k, double r) noexcept
    {
        s.b0 = static_cast<float> (band == PassBand::high ? r : k * r);
        s.b1 = band == PassBand::high ? -s.b0 : s.b0;
        s.b2 = 0.0f;
        s.a1 = static_cast<float> ((k - 1.0) * r);
        s.a2 = 0.0f;
    }

    // The sections from `first` on, which the slope leaves unused: all-passes with the poles of a Butterworth
    // section at the cut-off (b the feedback coefficients reversed), r the reciprocal of its denominator.
    static void fillAllPasses (Sections& sections, size_t first, double k, double r) noexcept
    {
        BiquadSection allPass;
        setPoles (allPass, k, butterworthQ, r);
        allPass.b0 = allPass.a2;
        allPass.b1 = allPass.a1;
        allPass.b2 = 1.0f;
        for (size_t i = first; i < sections.size(); ++i)
            sections[i].copyCoefficients (allPass);
    }

    float sampleRate = 44100.0f;
    Sections coefficients;
    std::array<States<float>, 2> states{};
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> frequencyGlide;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> qGlide;
    float lastFrequency = 0.0f;
    float lastQ = 0.0f;
    int lastSlope = 0;
};
