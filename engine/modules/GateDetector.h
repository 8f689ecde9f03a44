#pragma once

#include "dsp/FastMath.h"

#include <juce_core/juce_core.h>

#include <cmath>

/** exp (-1 / (timeMs * 0.001 * rate)) in float, 0 for a time of 0 or less: a one-pole coefficient.

    The exponent is formed in float, as the formula reads. Where it is small (every time above a few samples),
    e^v comes from its series in double and is rounded once to float, which gives std::exp's float result but for
    a rare last-bit tie; an approximation in float would not do: 1 - c sets the time constant, and near 1 a few
    parts in 10^7 of c move a long release's gain by far more than 1e-5. Larger exponents take std::exp. */
inline float onePoleCoefficient (float timeMs, float rate) noexcept
{
    if (!(timeMs > 0.0f))
        return 0.0f;
    const float exponent = -1.0f / (timeMs * 0.001f * rate);
    if (!(exponent >= -0.35f))
        return std::exp (exponent);
    const double v = exponent;
    const double v2 = v * v;
    const double v4 = v2 * v2;
    const double a = (1.0 + v) + v2 * (1.0 / 2.0 + v * (1.0 / 6.0));
    const double b = 1.0 / 24.0 + v * (1.0 / 120.0);
    // Times above about 0.7 ms at 44.1 kHz need the terms to v^5 / 5! only (remainder below 2e-12), ...
    if (exponent >= -0.03125f)
        return static_cast<float> (a + v4 * b);
    // ... shorter ones those to v^11 / 11! (below 1e-14 at |v| = 0.35).
    const double c = (1.0 / 720.0 + v * (1.0 / 5040.0)) + v2 * (1.0 / 40320.0 + v * (1.0 / 362880.0));
    const double d = 1.0 / 3628800.0 + v * (1.0 / 39916800.0);
    return static_cast<float> (a + v4 * (b + v2 * c) + (v4 * v4) * (v2 * d));
}

/** The gate's level detector: hysteresis, hold, and expansion toward a floor while closed. */
struct GateDetector
{
    /** Starts closed, with coefficients for the construction settings. */
    GateDetector() noexcept
    {
        setShape (hysteresis, holdMs, floor, ratio);
        reset();
    }

    /** Sets the hysteresis (dB), hold time (ms), floor (dB) and expansion ratio, and recomputes what they govern. */
    void setShape (float hysteresisDb, float holdTimeMs, float floorDb, float expansionRatio) noexcept;

    /** Derives the attack and release coefficients and the hold length from the times and the rate. */
    void computeCoefficients() noexcept;

    /** Stores new attack and release times in ms; each coefficient is recomputed when the gain next needs it. */
    void setTimes (float attackTimeMs, float releaseTimeMs) noexcept
    {
        // != so that NaN always counts as a change.
        attackStale = attackStale || attackTimeMs != attackMs;
        releaseStale = releaseStale || releaseTimeMs != releaseMs;
        attackMs = attackTimeMs;
        releaseMs = releaseTimeMs;
    }

    /** Sets the opening level in dB and derives the levels compared against the envelope. */
    void setThreshold (float dB) noexcept;
    /** Same, with the opening level's amplitude already known. */
    void setThreshold (float dB, float level) noexcept
    {
        threshold = dB;
        openLevel = level;
        closeLevel = openLevel * hysteresisFactor;
        floorLevel = closeLevel * floorFactor;
    }

    /** Clears the envelope and the hold; the gate starts closed at its floor gain. */
    void reset() noexcept;

    /** (level / closing level)^(ratio - 1): the expansion gain below the closing level. */
    float expansionGain (float level) const noexcept
    {
        // A whole exponent (the gate's ratio is fixed) needs only a few multiplications.
        return wholeExponent >= 0 ? wholePower (level, wholeExponent) : std::pow (level, ratio - 1.0f);
    }

    /** Advances the detector by one sample of the input-gained signal and returns the gate gain. */
    forcedinline float process (float sample) noexcept
    {
        // Levels are compared as amplitudes, which spares a logarithm per sample.
        envelope = std::abs (sample) * 0.1f + envelope * 0.9f;

        if (open)
        {
            if (envelope >= closeLevel)
                holdCounter = holdLength;
            else if (holdCounter <= 0)
                open = false;
            else
                --holdCounter;
        }
        else if (envelope > openLevel)
        {
            holdCounter = holdLength;
            open = true;
        }

        // Between the two levels a closed gate passes at unity. Below the closing level it expands by (ratio - 1)
        // dB per dB, that is (envelope / closeLevel)^(ratio - 1), down to the floor.
        float target = 1.0f;
        if (!open && envelope < closeLevel)
            target = envelope <= floorLevel ? floorGain : expansionGain (envelope / closeLevel);
        // A gain that sits on its target stays there whatever the coefficient; otherwise only the one in use is
        // brought up to date: a sweep moves both times on every sample.
        if (target == currentGain)
            return currentGain;
        const bool rising = target > currentGain;
        if (rising && attackStale)
        {
            attackCoefficient = onePoleCoefficient (attackMs, static_cast<float> (sampleRate));
            attackStale = false;
        }
        else if (!rising && releaseStale)
        {
            releaseCoefficient = onePoleCoefficient (releaseMs, static_cast<float> (sampleRate));
            releaseStale = false;
        }
        const float coefficient = rising ? attackCoefficient : releaseCoefficient;
        currentGain = (currentGain - target) * coefficient + target;
        return currentGain;
    }

    /** Sample rate in Hz. */
    double sampleRate = 44100.0;
    /** Opening level in dB; change it through setThreshold. */
    float threshold = -40.0f;
    /** How far below the opening level the gate closes, in dB; change it through setShape, as the floor, the hold
        and the ratio. */
    float hysteresis = 3.0f;
    /** Lowest gain in dB. */
    float floor = -70.0f;
    /** Attack time in ms. */
    float attackMs = 1.0f;
    /** Time the gate stays open after the level fell below its closing level, in ms. */
    float holdMs = 10.0f;
    /** Release time in ms. */
    float releaseMs = 100.0f;
    /** Expansion ratio below the closing level. */
    float ratio = 2.0f;
    /** One-pole coefficient while the gain rises. */
    float attackCoefficient = 0.0f;
    /** One-pole coefficient while the gain falls. */
    float releaseCoefficient = 0.0f;
    /** Opening level as an amplitude. */
    float openLevel = 0.0f;
    /** Closing level (threshold less hysteresis) as an amplitude. */
    float closeLevel = 0.0f;
    /** Gain at the floor. */
    float floorGain = 0.0f;
    /** Closing level over opening level, from the hysteresis. */
    float hysteresisFactor = 0.0f;
    /** Floor level over closing level, from the floor and the ratio. */
    float floorFactor = 0.0f;
    /** Envelope at and below which expansion reaches the floor. */
    float floorLevel = 0.0f;
    /** Hold time in samples. */
    int holdLength = 0;
    /** Samples of hold left. */
    int holdCounter = 0;
    /** Smoothed absolute level, linear. */
    float envelope = 0.0f;
    /** Gain applied to the last sample, linear. */
    float currentGain = 1.0f;
    /** True while the gate is open. */
    bool open = false;
    /** True while attackCoefficient lags behind attackMs. */
    bool attackStale = false;
    /** True while releaseCoefficient lags behind releaseMs. */
    bool releaseStale = false;
    /** ratio - 1 when it is a whole number up to 16, else -1. */
    int wholeExponent = -1;
};
