/*
 * Checks an exciter module against expected wet-path gains, cut-off limiting, pass-through cases,
 * block-size independence, finite output at control extremes and a per-sample reference.
 * ExactCircuit recomputes the circuit's recursion in double at every sample. ExactExciter wraps it
 * with gains, a smoothed amount, drive and compensation, and a high-pass biquad. Its amount state
 * is advanced only on channel 0, so callers feed channel 0 before channel 1 in each frame. The
 * setUp and sweepEverything helpers set controls first and then call prepare.
 */
#include "modules/ExciterModule.h"

#include "ExactnessFrame.h"
#include "ModuleControls.h"
#include "ToneModuleRun.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{
// Mix is held at 100 so the output is the wet path alone; channels lets a test prepare fewer
// channels than it later renders.
void setUp (ExciterModule& exciter, float frequency, float amountPercent, double rate = 48000.0, int channels = 2)
{
    setConstant (exciter.frame.mix, 100.0f);
    setConstant (exciter.frequency, frequency);
    setConstant (exciter.amount, amountPercent);
    exciter.prepare ({rate, 512, (juce::uint32)channels});
}

// Every control swept over the cycle: frame controls, frequency 1..12 kHz, amount 0..100 %.
void sweepEverything (ExciterModule& exciter)
{
    sweepFrameControls (exciter.frame);
    exciter.frequency.setStart (1000.0f);
    exciter.frequency.setEnd (12000.0f);
    exciter.amount.setStart (0.0f);
    exciter.amount.setEnd (100.0f);
    // Always prepares at 48 kHz in stereo, whatever rate the calling test uses.
    exciter.prepare ({48000.0, 512, 2});
}
} // namespace

TEST (ExciterModule, WetPathIsTheHighBandShelvedUpByTheAmount)
{
    // Small-signal gain of the whole wet path (high-pass at 5 kHz, drive, circuit, compensation) once the amount
    // has settled, from the circuit's transfer function at these settings.
    const struct
    {
        // expectedDb is the settled gain of the wet path at frequency with a 5 kHz cut-off; at 500
        // Hz it is near -40 dB for every amount because only the high band reaches the circuit.
        float amount, frequency, expectedDb;
    } cases[] = {
        {0.0f, 500.0f, -40.344f},   {0.0f, 2000.0f, -16.284f},   {0.0f, 5000.0f, -2.805f},  {0.0f, 12000.0f, 0.216f},
        {60.0f, 500.0f, -41.832f},  {60.0f, 2000.0f, -16.296f},  {60.0f, 5000.0f, -2.686f}, {60.0f, 12000.0f, 0.355f},
        {100.0f, 500.0f, -40.073f}, {100.0f, 2000.0f, -11.451f}, {100.0f, 5000.0f, 2.574f}, {100.0f, 12000.0f, 5.688f},
    };
    for (const auto& c : cases)
    {
        // A fresh module per case, so no filter or smoother state carries over from the previous
        // row.
        ExciterModule exciter;
        setUp (exciter, 5000.0f, c.amount);
        EXPECT_NEAR (sineGainDb (exciter, c.frequency, 0.01f, 48000.0, 0.5, 1.0e-4f), c.expectedDb, 0.05)
            << "amount " << c.amount << " at " << c.frequency << " Hz";
    }
}

TEST (ExciterModule, HighPassIsHeldBelow0_49OfTheRate)
{
    // At 16 kHz a 10 kHz cut-off is held at 7840 Hz: the output is that of a 7840 Hz setting.
    const auto input = toneTestSignal (2, 4800);
    // 0.49 × 16000 = 7840, so both modules should design the same high-pass and their outputs must
    // match bit for bit.
    ExciterModule asked, held;
    setUp (asked, 10000.0f, 70.0f, 16000.0);
    setUp (held, 7840.0f, 70.0f, 16000.0);
    const auto a = rendered (asked, input, 64), b = rendered (held, input, 64);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << i;
}

TEST (ExciterModule, PassesUntilPreparedAndBeyondItsChannels)
{
    const auto input = toneTestSignal (3, 1000);
    ExciterModule unprepared;
    setConstant (unprepared.frame.mix, 100.0f);
    const auto a = rendered (unprepared, input, 64);

    // Only channels 1 and 2 of the mono module are compared; channel 0 is processed and not
    // checked here.
    ExciterModule mono; // prepared for one channel: channels 1 and 2 pass
    setUp (mono, 2000.0f, 80.0f, 48000.0, 1);
    const auto b = rendered (mono, input, 64);
    for (int i = 0; i < input.getNumSamples(); ++i)
        for (int c = 0; c < 3; ++c)
        {
            ASSERT_EQ (a.getSample (c, i), input.getSample (c, i));
            if (c > 0)
            {
                ASSERT_EQ (b.getSample (c, i), input.getSample (c, i));
            }
        }
}

TEST (ExciterModule, MixZeroAndInactivePassTheInput)
{
    const auto input = toneTestSignal (2, 2000);
    ExciterModule mixZero, inactive;
    setUp (mixZero, 3000.0f, 80.0f);
    setConstant (mixZero.frame.mix, 0.0f);
    setUp (inactive, 3000.0f, 80.0f);
    inactive.frame.follow.set (2.0f);
    const auto a = rendered (mixZero, input, 64), b = rendered (inactive, input, 64);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            ASSERT_EQ (a.getSample (c, i), input.getSample (c, i));
            ASSERT_EQ (b.getSample (c, i), input.getSample (c, i));
        }

    // Mix 0 applies both gains.
    setConstant (mixZero.frame.inputGain, 6.0f);
    setConstant (mixZero.frame.outputGain, -12.0f);
    // +6 dB in and -12 dB out nets -6 dB, and mix 0 leaves gOut times xi, so 0.5 × 10^(-0.3) ≈
    // 0.251.
    EXPECT_NEAR (mixZero.processSample (0.5f, 0, 0, 24000, 0, 24000), 0.5f * std::pow (10.0f, -0.3f), 1.0e-6f);
}

TEST (ExciterModule, BlocksOf1_7_64And512GiveTheSameOutputAndAllocateNothing)
{
    const auto input = toneTestSignal (2, 12000);
    ExciterModule exciter;
    sweepEverything (exciter);
    // Every control sweeps, so a block-size dependence in any smoother or redesign would show as a
    // mismatch.
    expectSameOutputInAnyBlockSize (exciter, input);
    expectNoAllocationInProcessBlock (exciter);
}

TEST (ExciterModule, OutputStaysFiniteAtTheControlExtremes)
{
    // The wet path lifts the high band by at most about 6 dB, plus the faint bend: +24 dB in and out stays
    // below 60 dB over full scale.
    const float bound = 1000.0f;
    for (const double rate : {16000.0, 44100.0, 48000.0, 96000.0})
        for (const float loud : {1.0f, 0.0f})
            for (int corner = 0; corner < 8; ++corner)
            {
                // Bit 0 picks the cut-off, bit 1 the amount, bit 2 sweeps each to its mirror
                // (21000 - f0, 100 - a0); corner 5, for example, sweeps 20 kHz down to 1 kHz at
                // amount 0.
                const float f0 = (corner & 1) != 0 ? 20000.0f : 1000.0f;
                const float a0 = (corner & 2) != 0 ? 100.0f : 0.0f;
                const bool swept = (corner & 4) != 0;
                ExciterModule exciter;
                loudestFrame (exciter.frame);
                exciter.frequency.setStart (f0);
                exciter.frequency.setEnd (swept ? 21000.0f - f0 : f0);
                exciter.amount.setStart (a0);
                exciter.amount.setEnd (swept ? 100.0f - a0 : a0);
                exciter.prepare ({rate, 512, 2});
                const float peak = peakOrInfinity (rendered (exciter, toneTestSignal (2, 12000, loud), 512, 3000));
                // The bound scales with loud, so a silent input must stay at exactly zero.
                EXPECT_LE (peak, loud * bound) << rate << " Hz, corner " << corner;
            }
}

namespace
{
// The circuit's recursion as written: every coefficient recomputed, divided by D and the bend by std::tanh at
// every sample.
class ExactCircuit
{
public:
    // p1 to p8 fold the rate into coefficient parts fixed for that rate, so process only combines
    // them with g and c.
    explicit ExactCircuit (double rate)
        : r (rate), p1 (1.1827552270915476e-9 * r), p2 (-6.506085981072829e-8 - 1.1702375735112014e-9 * r),
          p3 (2.3655102876496414e-10 * r + 1.3225754713630522e-8),
          p4 (2.3655102876496414e-10 * r - 1.3225754713630522e-8), p5 (1.0602733482301119e-6 * r),
          p6 (p1 + 6.612877001543893e-8), p7 (p1 - 6.612877001543893e-8),
          p8 (6.506085981072829e-8 - 1.1702375735112014e-9 * r)
    {
    }

    double process (double x, double a)
    {
        // c and g are one-pole smoothers with the same pole: c rises from 0 toward about 1 and g
        // toward a, so the coefficients settle over a few hundred samples.
        c = 0.9929999709129333 * c + 0.007000000216066837;
        g = 0.9929999709129333 * g + 0.007000000216066837 * a;
        // d is the shared denominator; w is the new state from the input minus the two previous
        // states weighted by their coefficients.
        const double d = ((g * p2 + p6) * g + c * p3 + 7.885034847276984e-7) * r + 4.408584936754778e-5;
        const double w =
            x - ((((g * p8 + p7) * g + c * p4 - 7.885034847276984e-7) * r + 4.408584936754778e-5) * s2 +
                 (((2.3404751470224028e-9 * g - 2.365510454183095e-9) * g - 4.731020575299283e-10 * c) * r * r +
                  8.817169873509556e-5) *
                     s1) /
                    d;
        const double t = ((5.126665343612778e-23 * g - 1.590410136920184e-9) * g - 3.180820329351519e-10 * c) * r * r;
        const double y =
            ((((3.180820273840368e-9 - 1.0253330687225556e-22 * g) * g + 6.361640658703038e-10 * c) * r * r) * s1 +
             (t - p5) * w + (t + p5) * s2) /
            d;
        // The states shift only after y is computed, because y reads the old s1 and s2.
        s2 = s1;
        s1 = w;
        const double z = -y;
        // The output is inverted, then bent by an odd tanh(z^3) term and an even tanh(z^4) term,
        // each weighted 0.001; for small z both are near zero and the result is close to -y.
        return z - 0.001 * std::tanh (z * z * z) + 0.001 * std::tanh (z * z * z * z);
    }

private:
    const double r, p1, p2, p3, p4, p5, p6, p7, p8;
    double g = 0.0, c = 0.0, s1 = 0.0, s2 = 0.0;
};

// The whole module as written, every value computed afresh at every sample in double: gains by std::pow, the
// high-pass designed by std::tan, drive and compensation by std::pow, the circuit exact.
class ExactExciter
{
public:
    ExactExciter (const ExciterModule& m, double sampleRate)
        : module (m), rate (sampleRate), circuits{ExactCircuit (sampleRate), ExactCircuit (sampleRate)}
    {
    }

    float process (float x, int channel, int pos, int length)
    {
        const float t = moduleProgress (module.frame.follow.get(), pos, length, pos, length);
        const auto sweep = [t] (const SweptControl& pair)
        {
            const float start = pair.start(), end = pair.end();
            // A control whose ends differ by under 1e-6 returns its start unchanged instead of
            // interpolating.
            return std::abs (end - start) < 0.000001f ? start : start + (end - start) * t;
        };
        const float xi = x * (float)std::pow (10.0, sweep (module.frame.inputGain) / 20.0);
        const float m = sweep (module.frame.mix);
        const float gOut = (float)std::pow (10.0, sweep (module.frame.outputGain) / 20.0);
        // Only channel 0 advances u, drive and compensation, so channel 1 reuses the values its
        // frame's channel 0 computed.
        if (channel == 0)
        {
            // Amount is clamped to 0..100, scaled to 0..1 and multiplied by 0.952..., so amount
            // 100 targets u ≈ 0.952, the value the bend test uses.
            const double target =
                juce::jlimit (0.0, 1.0, juce::jlimit (0.0f, 100.0f, sweep (module.amount)) * 0.01) * 0.9523809523809523;
            // Pole for a 5 ms time constant: at 48 kHz, b = exp(-2π / 240) ≈ 0.974.
            const double b = std::exp (-juce::MathConstants<double>::twoPi / (rate * 0.005));
            u = (1.0 - b) * target + b * u;
            // FP_NORMAL excludes zero, subnormals, infinities and NaN, so every one of these
            // becomes 0.
            if (std::fpclassify (u) != FP_NORMAL)
                u = 0.0;
            drive = std::pow (10.0, 24.0 * u / 20.0);
            compensation = std::pow (10.0, -8.0 * u / 20.0) / (1.3 * drive);
        }
        auto& highPass = highPasses[(size_t)channel];
        // Cut-off clamped to 1..20 kHz, then to 0.49 of the rate: 10 kHz at 16 kHz becomes 7840
        // Hz, while 20 kHz at 44.1 kHz stays under the 21609 Hz cap.
        const float f = std::min (juce::jlimit (1000.0f, 20000.0f, sweep (module.frequency)), 0.49f * (float)rate);
        // Redesigns only when the cut-off moves by 0.01 Hz or more; designed starts at -1, so the
        // first sample always designs, and the negated comparison also redesigns on NaN.
        if (!(std::abs (f - designed[(size_t)channel]) < 0.01f))
        {
            // Bilinear high-pass with k = tan(π f / rate) and a Q of 0.7; n normalises the leading
            // denominator coefficient to 1.
            const double k = std::tan (juce::MathConstants<double>::pi * f / (float)rate);
            const double n = 1.0 / (1.0 + k / 0.7 + k * k);
            highPass.b0 = highPass.b2 = (float)n;
            highPass.b1 = (float)(-2.0 * n);
            highPass.a1 = (float)(2.0 * n * (k * k - 1.0));
            highPass.a2 = (float)((1.0 - k / 0.7 + k * k) * n);
            designed[(size_t)channel] = f;
        }
        const float h = highPass.processSample (xi);
        // The circuit receives the drive-scaled high band and the smoothed u; compensation scales
        // the result back down.
        const float wet = (float)(circuits[(size_t)channel].process (h * drive, u) * compensation);
        return gOut * (xi + juce::jlimit (0.0f, 1.0f, m / 100.0f) * (wet - xi));
    }

private:
    const ExciterModule& module;
    double rate;
    std::array<ExactCircuit, 2> circuits;
    std::array<BiquadSection, 2> highPasses{};
    std::array<float, 2> designed{-1.0f, -1.0f};
    // Initial drive 1 and compensation 1/1.3 are the formulas' values at u = 0, used until channel
    // 0 first updates them.
    double u = 0.0, drive = 1.0, compensation = 1.0 / 1.3;
};
} // namespace

TEST (ExciterModule, CircuitMatchesItsRecursionComputedAfreshEverySample)
{
    // Full scale with the amount rising and falling, alone and as the second channel taking its twin's
    // coefficients: within 1e-5 of the recursion computed afresh.
    for (const double rate : {44100.0, 96000.0})
    {
        ExciterCircuit circuit, twin;
        circuit.prepare (rate);
        circuit.reset();
        twin.prepare (rate);
        twin.reset();
        ExactCircuit exact (rate);
        double largest = 0.0, largestTwin = 0.0;
        for (int i = 0; i < 20000; ++i)
        {
            const double x = (i / 700) % 2 == 0 ? std::sin (0.9 * i) : 0.3 * std::sin (0.05 * i);
            // The amount drops from 0.952 to 0.2 halfway through, so g falls and the coefficients
            // move during the run.
            const double a = i < 10000 ? 0.9523809523809523 : 0.2;
            const double expected = exact.process (x, a);
            largest = std::max (largest, std::abs (circuit.process (x, a, 0.0) - expected));
            // twin runs after circuit in each step, so the coefficients it takes from circuit are
            // from the same sample.
            largestTwin = std::max (largestTwin, std::abs (twin.process (x, a, 0.0, circuit) - expected));
        }
        EXPECT_LT (largest, 1.0e-5) << rate;
        EXPECT_LT (largestTwin, 1.0e-5) << rate;
    }
}

TEST (ExciterModule, StaysWithinMinus100DecibelsOfItsComputationAfreshEverySample)
{
    // Full scale behind +24 dB falling to -12 dB of input gain, every control sweeping, through processBlock
    // (both channels, blocks of 512) and processSample; at 44.1 kHz the high-pass also runs up to 0.49 of the
    // rate, where its tangent is folded.
    for (const double rate : {48000.0, 44100.0})
    {
        const auto configure = [rate] (ExciterModule& exciter)
        {
            sweepFrameForExactness (exciter.frame);
            exciter.frequency.setStart (1000.0f);
            // At 44.1 kHz the sweep reaches 20 kHz, near the 0.49 cap, where the tangent grows
            // large.
            exciter.frequency.setEnd (rate < 48000.0 ? 20000.0f : 12000.0f);
            exciter.amount.setStart (100.0f);
            exciter.amount.setEnd (0.0f);
            exciter.prepare ({rate, 512, 2});
        };
        ExciterModule exciter, single; // single is fed one sample at a time
        configure (exciter);
        configure (single);
        const int length = 12000;
        const auto input = toneTestSignal (2, 2 * length, 1.0f);
        const auto viaBlocks = rendered (exciter, input, 512, length);
        ExactExciter exact (exciter, rate);
        float worstBlock = 0.0f, worstSingle = 0.0f;
        for (int i = 0; i < input.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
            {
                const float x = input.getSample (c, i);
                const int pos = i % length;
                // Called for channel 0 before channel 1 in each frame, matching the order
                // ExactExciter's shared amount state needs.
                const float expected = exact.process (x, c, pos, length);
                worstBlock = std::max (worstBlock, std::abs (viaBlocks.getSample (c, i) - expected));
                worstSingle =
                    std::max (worstSingle, std::abs (single.processSample (x, c, pos, length, pos, length) - expected));
            }
        EXPECT_LT (worstBlock, 1.0e-5f) << rate;
        EXPECT_LT (worstSingle, 1.0e-5f) << rate;
    }
}

TEST (ExciterModule, BendsEvenTermShowsAsAnOffsetScaledByTheCompensation)
{
    // A loud 8 kHz tone at amount 100 drives the circuit far into the bend, where tanh (z^4) is 1 but near the
    // zero crossings: a DC offset of about 0.001 times the compensation, 10^(-8u / 20) / (1.3 drive) with
    // drive 10^(24u / 20) and u = 0.952.
    ExciterModule exciter;
    setUp (exciter, 2000.0f, 100.0f);
    const double u = 0.9523809523809523;
    const double compensation = std::pow (10.0, -8.0 * u / 20.0) / (1.3 * std::pow (10.0, 24.0 * u / 20.0));
    double sum = 0.0;
    // 8 kHz at 48 kHz has a period of 6 samples and 24000 is a multiple of 6, so the tone's odd
    // parts cancel in the mean and the even term's offset remains.
    const int settle = 24000, n = 24000; // whole periods of 6 samples
    for (int i = 0; i < settle + n; ++i)
    {
        const float x = 0.5f * (float)std::sin (juce::MathConstants<double>::twoPi * 8000.0 * i / 48000.0);
        const float y = exciter.processSample (x, 0, i, 1 << 30, i, 1 << 30);
        if (i >= settle)
            sum += y;
    }
    // Expects 0.98 of 0.001 × compensation, with a tolerance of 5 % of 0.001 × compensation.
    EXPECT_NEAR (sum / n, 0.001 * compensation * 0.98, 0.001 * compensation * 0.05);
}

TEST (ExciterModule, BothChannelsFollowTheSameSweep)
{
    auto input = toneTestSignal (2, 6000);
    // Channel 1 becomes a copy of channel 0, so identical input must give identical output on both
    // channels.
    input.copyFrom (1, 0, input, 0, 0, input.getNumSamples());
    ExciterModule exciter;
    sweepEverything (exciter);
    const auto audio = rendered (exciter, input, 64, 3000);
    for (int i = 0; i < input.getNumSamples(); ++i)
        ASSERT_EQ (audio.getSample (1, i), audio.getSample (0, i)) << i;
}
