#pragma once

/** The gate's level detector: hysteresis, hold, and expansion toward a floor while closed. */
struct GateDetector
{
    /** Starts closed, with coefficients for the construction settings. */
    GateDetector() noexcept
    {
        computeCoefficients();
        reset();
    }

    /** Derives the attack and release coefficients and the hold length from the times and the rate. */
    void computeCoefficients() noexcept;

    /** Clears the envelope and the hold; the gate starts closed at its floor gain. */
    void reset() noexcept;

    /** Advances the detector by one sample of the input-gained signal and returns the gate gain. */
    float process (float sample) noexcept;

    /** Sample rate in Hz. */
    double sampleRate = 44100.0;
    /** Opening level in dB. */
    float threshold = -40.0f;
    /** How far below the opening level the gate closes, in dB. */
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
    /** Linear gain at the floor, set by reset. */
    float floorGain = 0.0f;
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
};
