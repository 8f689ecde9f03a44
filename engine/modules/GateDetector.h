#pragma once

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
    void setTimes (float attackTimeMs, float releaseTimeMs) noexcept;

    /** Sets the opening level in dB and derives the levels compared against the envelope. */
    void setThreshold (float dB) noexcept;
    /** Same, with the opening level's amplitude already known. */
    void setThreshold (float dB, float level) noexcept;

    /** Clears the envelope and the hold; the gate starts closed at its floor gain. */
    void reset() noexcept;

    /** (level / closing level)^(ratio - 1): the expansion gain below the closing level. */
    float expansionGain (float level) const noexcept;

    /** Advances the detector by one sample of the input-gained signal and returns the gate gain. */
    float process (float sample) noexcept;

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
