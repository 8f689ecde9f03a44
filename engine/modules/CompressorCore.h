#pragma once

#include "dsp/FastMath.h"
#include "dsp/FastTanh.h"
#include "dsp/Lanes.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace compressor_core_detail
{
// The tone stage's recursion, designed at 48 kHz and used unchanged at every rate: about -6 dB at 10 Hz, +4 dB from
// 70 to 150 Hz, 0 dB near 700 Hz and -4.2 dB above 5 kHz.
inline constexpr double toneB[6] = {0.6397808733425646, -3.0797983054909377, 5.925793603998729,
                                    -5.696396977101709, 2.735701997458189,   -0.5250811922068362};
inline constexpr double toneA[6] = {
    1.0, -4.894446579972092, 9.580779058000932, -9.375645813510461, 4.586740783081724, -0.8974274475996412};

// Output filter: zeros at DC and Nyquist, the same at every rate.
inline constexpr double outB0 = 0.9983600143393365;
inline constexpr double outA1 = -0.0026021762038342666;
inline constexpr double outA2 = -0.9967200286786729;

// The smallest whole n with x < 2^n for a positive normal x; zero and the subnormals give -1022, which x is still
// below.
inline int octavesAbove (double x) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return static_cast<int> ((bits >> 52) & 0x7ff) - 1022;
}

// 10^(dB / 20) for dB at most 0 in double, as fastDecibelsToGain (relative error below 3e-7); below about -758 dB
// it reads 2^-126.
inline double gainOfDecibels (double dB) noexcept
{
    const double octaves = std::max (dB * 0.16609640474436813, -126.0); // log2 (10) / 20
    const double whole = lanes::nearestWhole (octaves);
    return exp2Split (static_cast<std::int32_t> (whole), static_cast<float> (octaves - whole));
}

// The output stage after the saturation, for one channel in double or both side by side in DoubleLanes: the gain,
// a rounding to float, then the output filter with state z1 and z2.
template <typename T> forcedinline T outputStage (double gain, T saturated, T& z1, T& z2) noexcept
{
    const T y = lanes::toDouble (lanes::toFloat (gain * saturated));
    const T out = outB0 * y + z1;
    z1 = z2 - outA1 * out;
    z2 = -outB0 * y - outA2 * out;
    return out;
}
} // namespace compressor_core_detail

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

    /** The gain computer's threshold, knee and slope. */
    struct GainCurve
    {
        double slope = 0.75;
        double thresholdDb = -12.0;
        double kneeDb = 2.4;
        double kneeLow = -13.2;
        double kneeHigh = -10.8;

        /** Gain in dB for an envelope level of `levelDb`. */
        double gainDbFor (double levelDb) const noexcept
        {
            if (kneeDb > 0.0 && kneeLow < levelDb && levelDb < kneeHigh)
            {
                const double over = levelDb - kneeLow;
                return -slope * over * over / (2.0 * kneeDb);
            }
            return std::min ((thresholdDb - levelDb) * slope, 0.0);
        }
    };

    /** Threshold and ratio alone, as setControls maps them. */
    void setLevelControls (float thresholdDbIn, float ratio) noexcept
    {
        // Multiplied by the reciprocals of 19 and -60 (within an ulp of dividing): one division remains per change.
        const double ratioControl = std::clamp ((ratio - 1.0) * (1.0 / 19.0), 0.0, 1.0);
        curve.slope = 1.0 - 1.0 / (ratioControl * 16.0 + 4.0);
        const double thresholdControl = std::clamp (thresholdDbIn * (-1.0 / 60.0), 0.0, 1.0);
        curve.thresholdDb = thresholdControl * -60.0;
        curve.kneeDb = thresholdControl * 12.0;
        curve.kneeLow = curve.thresholdDb - curve.kneeDb * 0.5;
        curve.kneeHigh = curve.thresholdDb + curve.kneeDb * 0.5;
    }

    /** The gain computer as the last controls set it. */
    const GainCurve& gainCurve() const noexcept { return curve; }

    /** The envelope's per-sample coefficient for an attack of `attackMs`, as setControls maps it. */
    double attackCoefficientFor (float attackMs) const noexcept;
    /** The envelope's per-sample coefficient for a release of `releaseMs`, as setControls maps it. */
    double releaseCoefficientFor (float releaseMs) const noexcept;
    /** Sets the envelope's attack and release coefficients directly. */
    void setTimeCoefficients (double attack, double release) noexcept
    {
        attackCoefficient = attack;
        releaseCoefficient = release;
        lastAttackMs = lastReleaseMs = -1.0f; // the next setControls computes both afresh
    }

    /** True when the detector runs the exact library functions. */
    bool usesExactMath() const noexcept { return exactMath; }

    /** Runs the side-chain on the keying sample and returns the gain for this frame. */
    forcedinline double detect (float s) noexcept { return followLevel (std::abs (sideChain (s))); }

    /** The side-chain filters alone: the level the envelope follower sees for `s`. */
    forcedinline float sideChain (float s) noexcept { return sideChainOf (tone, highPass, shelf, s); }

    /** Moves the envelope toward `level` by one sample and returns the resulting gain. */
    forcedinline double followLevel (double level) noexcept { return gainFor (curve, followEnvelope (level)); }

    /** Moves the envelope toward `level` by one sample and returns it. */
    forcedinline double followEnvelope (double level) noexcept
    {
        envelope = envelopeStep (envelope, level, attackCoefficient, releaseCoefficient);
        return envelope;
    }

    /** sideChain() and followEnvelope() over `n` keying samples, frame k moving the envelope by attacks[k] or
        releases[k]; writes each frame's envelope. The same operations frame by frame, with the filters' state held
        in locals for the run instead of being stored and read back for each sample. */
    forcedinline void followRun (int n, const float* keys, const double* attacks, const double* releases,
                                 double* envelopes) noexcept
    {
        auto toneRun = tone;
        auto highPassRun = highPass;
        auto shelfRun = shelf;
        double env = envelope;
        for (int k = 0; k < n; ++k)
        {
            const double level = std::abs (sideChainOf (toneRun, highPassRun, shelfRun, keys[k]));
            env = envelopeStep (env, level, attacks[k], releases[k]);
            envelopes[k] = env;
        }
        tone = toneRun;
        highPass = highPassRun;
        shelf = shelfRun;
        envelope = env;
    }

    /** The envelope's attack coefficient as last set. */
    double currentAttackCoefficient() const noexcept { return attackCoefficient; }
    /** The envelope's release coefficient as last set. */
    double currentReleaseCoefficient() const noexcept { return releaseCoefficient; }

    /** The gain `gainCurve` gives for an envelope of `envelopeValue`: a step that depends on no earlier sample. */
    forcedinline double gainFor (const GainCurve& gainCurve, double envelopeValue) const noexcept
    {
        if (exactMath)
        {
            const double gainDb = gainCurve.gainDbFor (std::log (envelopeValue) * 8.685889638065037);
            return gainDb < 0.0 ? std::pow (10.0, gainDb / 20.0) : 1.0;
        }
        // Below the knee the gain is exactly 1: an envelope under 2^n, whose level lies under n octaves (6.02 dB
        // each, n read from the exponent bits), needs no logarithm when that bound is below the knee.
        if (static_cast<double> (compressor_core_detail::octavesAbove (envelopeValue)) * 6.020599913279624 <
            gainCurve.kneeLow)
            return 1.0;
        // The level within 5e-13 * max (8.7 dB, |level|) (a silent envelope reads as -6000 dB) and the gain
        // within a relative 3e-7: the output stays well inside 1e-5 of the exact computation.
        const double gainDb = gainCurve.gainDbFor (fastLn (std::max (envelopeValue, 1.0e-300)) * 8.685889638065037);
        return gainDb < 0.0 ? compressor_core_detail::gainOfDecibels (gainDb) : 1.0;
    }

    /** The gain computer: gain in dB for an envelope level of `levelDb`. */
    double gainDbFor (double levelDb) const noexcept { return curve.gainDbFor (levelDb); }

    /** Computes the level and the gain with the exact library functions instead of the faster forms (for
        comparison). */
    void useExactMath (bool exact) noexcept { exactMath = exact; }

    /** The envelope follower's current level. */
    double envelopeLevel() const noexcept { return envelope; }

    /** Saturates the gained sample and filters it for `channel` (0 or 1). */
    forcedinline float shape (int channel, double gain, float s) noexcept
    {
        const double saturated = saturate (s);
        return static_cast<float> (
            compressor_core_detail::outputStage (gain, saturated, outputState[0][channel], outputState[1][channel]));
    }

    /** shape() for both channels of a frame at once: the same operations side by side, so the same results. */
    forcedinline void shapePair (double gain, float& s0, float& s1) noexcept
    {
        const auto saturated = lanes::toDouble (FloatLanes::pair (saturate (s0), saturate (s1)));
        auto z1 = DoubleLanes::load (outputState[0]);
        auto z2 = DoubleLanes::load (outputState[1]);
        const FloatLanes wet = lanes::toFloat (compressor_core_detail::outputStage (gain, saturated, z1, z2));
        z1.store (outputState[0]);
        z2.store (outputState[1]);
        s0 = wet.first();
        s1 = wet.lane (1);
    }

    /** The saturation curve: s + 0.01 (s^5 - s^4) within full scale. Beyond it the bend h = s^5 - s^4 goes on
        from its value and slope at +-1 (0 and 1 at +1, -2 and 9 at -1) along a tanh that levels off at 1 and -3,
        so a hot sample keeps its size instead of growing like s^5 or being cut off before the gain reduction. */
    static forcedinline float saturate (float s) noexcept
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
    static forcedinline double coefficientToward (double envelopeValue, double level, double attack,
                                                  double release) noexcept
    {
        // A select, which GCC makes a mask: the envelope crosses the level at the signal's own rhythm, which a
        // branch mispredicts.
        return lanes::select (envelopeValue < level, attack, release);
    }

    static forcedinline double envelopeStep (double envelopeValue, double level, double attack, double release) noexcept
    {
        return level + (envelopeValue - level) * coefficientToward (envelopeValue, level, attack, release);
    }

    // Transposed direct form II in double; the side-chain rounds each output to float.
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double z1 = 0.0, z2 = 0.0;

        forcedinline float process (float x) noexcept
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

        forcedinline double process (double in) noexcept
        {
            using namespace compressor_core_detail;
            // The oldest terms first and the newest output last: only one multiply-add waits for the previous
            // sample.
            double out = toneB[0] * in;
            out += toneB[5] * x[4] - toneA[5] * y[4];
            out += toneB[4] * x[3] - toneA[4] * y[3];
            out += toneB[3] * x[2] - toneA[3] * y[2];
            out += toneB[2] * x[1] - toneA[2] * y[1];
            out += toneB[1] * x[0];
            out -= toneA[1] * y[0];
            // Written out rather than looped: a loop of moves becomes two library calls (memmove), and a copy held
            // in locals over a run mostly stays in registers (on x86-64, 4 of the run's 16 state words go through
            // the stack).
            x[4] = x[3];
            x[3] = x[2];
            x[2] = x[1];
            x[1] = x[0];
            x[0] = in;
            y[4] = y[3];
            y[3] = y[2];
            y[2] = y[1];
            y[1] = y[0];
            y[0] = out;
            level = 0.993 * level + 0.007;
            // The recursion runs on its own; only what leaves it fades in, so the stage stays linear in its input.
            return level * out + 1.0e-15;
        }
    };

    static forcedinline float sideChainOf (ToneStage& toneStage, Biquad& highPassStage, Biquad& shelfStage,
                                           float s) noexcept
    {
        // Two identical tone stages average to either one: one is run.
        const auto toned = static_cast<float> (toneStage.process (s));
        // The side-chain's bell sits at 0 dB, where it passes the signal unchanged: it is left out.
        return shelfStage.process (highPassStage.process (toned));
    }

    double sampleRate = 48000.0;
    bool exactMath = false;
    float lastAttackMs = -1.0f, lastReleaseMs = -1.0f;
    double attackCoefficient = 0.0;
    double releaseCoefficient = 0.0;
    GainCurve curve;
    double envelope = 0.0;
    ToneStage tone;
    Biquad highPass;
    Biquad shelf;
    // The output filter's two state values, each for the left and the right channel side by side.
    alignas (16) double outputState[2][2] = {};
};
