#pragma once

#include "FastTanh.h"

/**
    The compressor's fixed signal path: a side-chain of fixed filters feeding an envelope follower and a soft-knee
    gain computer, a gentle saturation of the signal, and an output filter with zeros at DC and at Nyquist.

    Everything runs in double except where a value is rounded to float between stages, as the side-chain does after
    each filter.
*/
class CompressorCore
{
public:
    /** Designs the side-chain filters for `rate` and clears the state. */
    void prepare (double rate) noexcept;

    /** Clears envelope, side-chain and output filter state; the side-chain's tone settles again over ~1000 samples. */
    void reset() noexcept;

    /** Maps the module's threshold (dB), ratio, attack (ms) and release (ms) onto the time constants and the gain
        computer. The ratio range 1..20 maps onto 4..20: a setting of 1 still compresses 4:1. */
    void setControls (float thresholdDb, float ratio, float attackMs, float releaseMs) noexcept;

    /** Runs the side-chain on the keying sample and returns the gain for this frame. */
    double detect (float s) noexcept;

    /** The side-chain filters alone: the level the envelope follower sees for `s`. */
    float sideChain (float s) noexcept;

    /** Moves the envelope toward `level` by one sample and returns the resulting gain. */
    double followLevel (double level) noexcept;

    /** The gain computer: gain in dB for an envelope level of `levelDb`. */
    double gainDbFor (double levelDb) const noexcept;

    /** Computes the level and the gain with the exact library functions instead of the faster forms (for
        comparison). */
    void useExactMath (bool exact) noexcept { exactMath = exact; }

    /** The envelope follower's current level. */
    double envelopeLevel() const noexcept { return envelope; }

    /** Saturates the gained sample and filters it for `channel` (0 or 1). */
    float shape (int channel, double gain, float s) noexcept;

    /** The saturation curve: s + 0.01 (s^5 - s^4) within full scale. Beyond it the bend h = s^5 - s^4 goes on
        from its value and slope at +-1 (0 and 1 at +1, -2 and 9 at -1) along a tanh that levels off at 1 and -3,
        so a hot sample keeps its size instead of growing like s^5 or being cut off before the gain reduction. */
    static float saturate (float s) noexcept
    {
        if (s > 1.0f)
            return s + 0.01f * fastTanh (s - 1.0f);
        if (s < -1.0f)
            return s - 0.01f * (2.0f + fastTanh (9.0f * (-1.0f - s)));
        const float s2 = s * s;
        const float s4 = s2 * s2;
        return s + 0.01f * (s4 * s - s4);
    }

private:
    // Transposed direct form II in double; the side-chain rounds each output to float.
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double z1 = 0.0, z2 = 0.0;

        float process (float x) noexcept
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return static_cast<float> (y);
        }
    };

    // The side-chain's tone stage: a fixed fifth-order recursion (DC blocked, lows lifted, top lowered) whose
    // output fades in after a reset, as its control values settle.
    struct ToneStage
    {
        double x[5] = {};
        double y[5] = {};
        double level = 0.0; // settles 0 -> 1 by 0.7 % a sample

        double process (double in) noexcept;
    };

    double sampleRate = 48000.0;
    bool exactMath = false;
    float lastAttackMs = -1.0f, lastReleaseMs = -1.0f;
    double attackCoefficient = 0.0;
    double releaseCoefficient = 0.0;
    double slope = 0.75;
    double thresholdDb = -12.0;
    double kneeDb = 2.4;
    double kneeLow = -13.2;
    double kneeHigh = -10.8;
    double envelope = 0.0;
    ToneStage tone;
    Biquad highPass;
    Biquad shelf;
    double outputState[2][2] = {};
};
