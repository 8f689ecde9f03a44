#include "modules/GateModule.h"

#include "ModuleControls.h"
#include "ToneModuleRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int cycle = 1 << 20; // long enough that no test reaches its end

float dbToLinear (float dB) { return std::pow (10.0f, dB / 20.0f); }

void prepareGate (GateModule& gate, double rate = 44100.0, float thresholdDb = -30.0f)
{
    setConstant (gate.frame.mix, 100.0f);
    setConstant (gate.threshold, thresholdDb);
    gate.prepare ({rate, 512, 2});
}

// Runs a square wave of the given amplitude on channel 0 (channel 1 gets `other`); returns channel 0's gain.
float runSquare (GateModule& gate, int& position, int numSamples, float amplitude, float other = 0.0f)
{
    float gain = 0.0f;
    for (int i = 0; i < numSamples; ++i, ++position)
    {
        const float x = (position & 1) != 0 ? -amplitude : amplitude;
        gain = gate.processSample (x, 0, position, cycle, position, cycle) / x;
        gate.processSample (other, 1, position, cycle, position, cycle);
    }
    return gain;
}

// The gate as its formula reads, one frame at a time: decibels by std::pow, levels compared in dB, and the one-pole
// coefficients and the gain in float with std::exp, as they are stored (a long release's time constant lies in the
// last bits of its float coefficient, so the reference shares that rounding).
struct FormulaGate
{
    const GateModule& gate;
    float rate;
    float envelope = 0.0f;
    float gain = 1.0e-4f;
    bool open = false;
    int hold = 0;

    static float coefficient (float ms, float rate) { return std::exp (-1.0f / (std::max (ms, 0.1f) * 0.001f * rate)); }

    void process (float& left, float& right, int pos, int length)
    {
        const float t = (float)pos / (float)length;
        const double m = std::clamp (gate.frame.mix.sweep (t), 0.0f, 100.0f) / 100.0;
        const double gIn = exactGain (gate.frame.inputGain, pos, length);
        const double gOut = exactGain (gate.frame.outputGain, pos, length);
        const float h = (float)(left * gIn);
        envelope = std::abs (h) * 0.1f + envelope * 0.9f;
        const double u = envelope > 1.0e-9f ? 20.0 * std::log10 ((double)envelope) : -180.0;
        const double threshold = gate.threshold.sweep (t), closing = threshold - 3.5;
        if (open)
        {
            if (u >= closing)
                hold = (int)(15.0f * 0.001f * rate);
            else if (hold <= 0)
                open = false;
            else
                --hold;
        }
        else if (u > threshold)
        {
            hold = (int)(15.0f * 0.001f * rate);
            open = true;
        }
        const double targetDb = open ? 0.0 : std::min (0.0, std::max (-80.0, (u - closing) * 9.0));
        const auto target = (float)std::pow (10.0, targetDb / 20.0);
        const float c = coefficient ((target > gain ? gate.attack : gate.release).sweep (t), rate);
        gain = (gain - target) * c + target;
        left = (float)(left + m * (h * gain * gOut - left));
        right = (float)(right + m * (right * gIn * gain * gOut - right));
    }
};
} // namespace

TEST (GateModule, SteadyGainAboveBetweenAndBelowTheThresholds)
{
    // Threshold -30 dB, closing level -33.5 dB, 9 dB of attenuation per dB below it, floor -80 dB.
    struct Case
    {
        float levelDb;
        float expectedGainDb;
    };
    for (const auto& c :
         {Case{-10.0f, 0.0f}, Case{-32.0f, 0.0f}, Case{-35.0f, -13.5f}, Case{-40.0f, -58.5f}, Case{-60.0f, -80.0f}})
    {
        GateModule gate;
        prepareGate (gate);
        int position = 0;
        const float gain = runSquare (gate, position, 44100, dbToLinear (c.levelDb));
        EXPECT_NEAR (20.0f * std::log10 (gain), c.expectedGainDb, 0.05f) << c.levelDb;
    }
}

TEST (GateModule, RisesWithTheAttackHoldsThenFallsWithTheRelease)
{
    GateModule gate;
    prepareGate (gate);
    setConstant (gate.release, 10.0f);
    int position = 0;

    // From the -80 dB floor a -10 dB signal pulls the gain toward 1 with the 1 ms attack from its first sample.
    const float attack = std::exp (-1.0f / 44.1f);
    EXPECT_NEAR (runSquare (gate, position, 1, 0.3162f), 1.0f - 0.9999f * attack, 1.0e-5f);
    EXPECT_NEAR (runSquare (gate, position, 43, 0.3162f), 1.0f - 0.9999f * std::pow (attack, 44.0f), 1.0e-4f);
    EXPECT_NEAR (runSquare (gate, position, 2000, 0.3162f), 1.0f, 1.0e-5f);

    // Silence: the envelope stays above the closing level for 25 samples, the gate holds 661 more (15 ms),
    // then closes and the gain falls toward the floor with the 10 ms release.
    EXPECT_NEAR (runSquare (gate, position, 25 + 661, 1.0e-6f), 1.0f, 1.0e-5f);
    const float closing = runSquare (gate, position, 1, 1.0e-6f);
    const float release = std::exp (-1.0f / 441.0f);
    EXPECT_NEAR (closing, 1.0e-4f + 0.9999f * release, 1.0e-5f);
    EXPECT_NEAR (runSquare (gate, position, 441, 1.0e-6f), 1.0e-4f + (closing - 1.0e-4f) * std::exp (-1.0f), 1.0e-3f);
}

TEST (GateModule, HoldStartsWhenTheLevelFallsBelowTheClosingLevel)
{
    // Counts the samples at full gain once the signal falls silent: falling envelope samples still at or above the
    // closing level (-33.5 dB), then the hold (15 ms) if the gate was open.
    struct Case
    {
        double rate;
        bool openFirst;    // a -10 dB signal opens the gate first
        float heldLevelDb; // level the gate then sees before the silence
        int fullGainSamples;
    };
    const Case cases[] = {
        {44100.0, true, -10.0f, 25 + 661},
        {48000.0, true, -10.0f, 25 + 720},
        // Between the closing and the opening level an open gate stays open, its hold restarting at every sample,
        // so the hold counts from the silence on ...
        {44100.0, true, -32.0f, 1 + 661},
        // ... while a closed gate stays closed (passing at unity) and expands as soon as the level is below.
        {44100.0, false, -32.0f, 1},
    };
    for (const auto& c : cases)
    {
        GateModule gate;
        prepareGate (gate, c.rate);
        int position = 0;
        if (c.openFirst)
            runSquare (gate, position, 4000, 0.3162f);
        EXPECT_NEAR (runSquare (gate, position, 4000, dbToLinear (c.heldLevelDb)), 1.0f, 1.0e-5f) << c.heldLevelDb;
        int fullGain = 0;
        while (runSquare (gate, position, 1, 1.0e-6f) > 0.99999f)
            ++fullGain;
        EXPECT_EQ (fullGain, c.fullGainSamples) << c.rate << " Hz, " << c.heldLevelDb << " dB, open " << c.openFirst;
    }
}

TEST (GateModule, SweptOrChangedAttackAndReleaseApplyFromTheNextSample)
{
    // Periods of a -8 dB square wave then near silence. While loud the gate is open and the gain rises toward 1
    // with the attack; long after the silence began it is closed and falls toward the -80 dB floor with the
    // release. The times are swept over the slice, or set anew part-way through it.
    constexpr int period = 6000;
    constexpr int slice = 6 * period;
    struct Case
    {
        const char* what;
        float attackStart, attackEnd, releaseStart, releaseEnd;
        int changeAt; // position of a new setting, -1 for none
        bool changesAttack;
        float changedTo;
    };
    const Case cases[] = {
        {"attack sweeps up", 1.0f, 50.0f, 20.0f, 20.0f, -1, false, 0.0f},
        {"release sweeps up", 5.0f, 5.0f, 10.0f, 300.0f, -1, false, 0.0f},
        {"both sweep down", 50.0f, 1.0f, 300.0f, 10.0f, -1, false, 0.0f},
        {"attack set while the release sweeps", 1.0f, 1.0f, 10.0f, 300.0f, 2 * period + 4000, true, 20.0f},
        {"release set while the attack sweeps", 1.0f, 50.0f, 20.0f, 20.0f, 3 * period + 1000, false, 200.0f},
        {"attack set below its 0.1 ms minimum", 30.0f, 30.0f, 10.0f, 300.0f, period + 4000, true, 0.01f},
    };
    for (const auto& c : cases)
    {
        GateModule gate;
        gate.attack.setStart (c.attackStart);
        gate.attack.setEnd (c.attackEnd);
        gate.release.setStart (c.releaseStart);
        gate.release.setEnd (c.releaseEnd);
        prepareGate (gate);
        float attack[2] = {gate.attack.start(), gate.attack.end()};
        float release[2] = {gate.release.start(), gate.release.end()};

        double expected = 0.0;
        float previousGain = 0.0f;
        bool tracking = false;
        for (int p = 0; p < slice; ++p)
        {
            if (p == c.changeAt)
            {
                auto& control = c.changesAttack ? gate.attack : gate.release;
                setConstant (control, c.changedTo);
                (c.changesAttack ? attack : release)[0] = (c.changesAttack ? attack : release)[1] = control.start();
            }
            const int inPeriod = p % period;
            const bool loud = inPeriod < period / 2;
            const float x = (loud ? 0.4f : 1.0e-6f) * ((p & 1) != 0 ? -1.0f : 1.0f);
            const float gain = gate.processSample (x, 0, p, slice, p, slice) / x;
            gate.processSample (x, 1, p, slice, p, slice);

            // Open at once when loud; closed 800 samples into the silence (envelope fall and hold are shorter).
            const bool known = loud ? inPeriod > 0 : inPeriod >= period / 2 + 800;
            if (known)
            {
                const float t = (float)p / (float)slice;
                const float* times = loud ? attack : release;
                const float ms = std::max (0.1f, times[0] + (times[1] - times[0]) * t);
                const double coefficient = std::exp (-1.0 / (ms * 0.001 * 44100.0));
                const double target = loud ? 1.0 : 1.0e-4;
                expected = target + ((tracking ? expected : previousGain) - target) * coefficient;
                ASSERT_NEAR (gain, expected, 1.0e-3) << c.what << " at " << p;
            }
            tracking = known;
            previousGain = gain;
        }
    }
}

TEST (GateModule, ChannelOneTakesChannelZerosGain)
{
    GateModule gate;
    prepareGate (gate);
    int position = 0;
    for (int i = 0; i < 3000; ++i, ++position)
    {
        const float loud = i < 1500 ? 0.5f : 0.001f; // open, then closing
        const float g0 = gate.processSample (loud, 0, position, cycle, position, cycle) / loud;
        const float g1 = gate.processSample (0.25f, 1, position, cycle, position, cycle) / 0.25f;
        ASSERT_NEAR (g0, g1, 1.0e-6f) << i;
    }
    // A third channel passes untouched.
    EXPECT_EQ (gate.processSample (0.7f, 2, position, cycle, position, cycle), 0.7f);
}

TEST (GateModule, MixZeroReturnsTheInputEvenWithGains)
{
    GateModule gate;
    prepareGate (gate);
    setConstant (gate.frame.mix, 0.0f);
    setConstant (gate.frame.inputGain, 12.0f);
    setConstant (gate.frame.outputGain, -20.0f);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (gate.processSample (0.001f * (float)i, i & 1, i, cycle, i, cycle), 0.001f * (float)i);

    setConstant (gate.frame.mix, 100.0f);
    gate.frame.follow.set (2.0f);
    EXPECT_EQ (gate.processSample (0.5f, 0, 0, cycle, 0, cycle), 0.5f);
}

TEST (GateModule, WithEverythingSweepingStaysWithinMinus100DecibelsOfTheFormula)
{
    // Full scale opens the gate; then a signal 14 dB down, below the closing level, lets it close and release over
    // seconds toward -40 dB and less as the input gain sweeps down: a long time constant with a large distance to
    // cover at a high output level, where a coefficient off in its last bits on many samples in a row would show.
    // Short times with the attack on the loud stretches.
    const int rate = 48000, length = 5 * rate;
    juce::AudioBuffer<float> input (2, length);
    for (int i = 0; i < length; ++i)
    {
        const float level = i < 5000 || (i > 4 * rate && i < 4 * rate + 3000) ? 1.0f : 0.2f;
        input.setSample (0, i, (i & 1) != 0 ? -level : level);
        input.setSample (1, i, std::sin (0.01f * (float)i));
    }
    GateModule gate;
    gate.frame.follow.set (1.0f);
    gate.frame.mix.setStart (100.0f);
    gate.frame.mix.setEnd (60.0f);
    gate.frame.inputGain.setStart (0.0f);
    gate.frame.inputGain.setEnd (-6.0f);
    gate.frame.outputGain.setStart (-6.0f);
    gate.frame.outputGain.setEnd (6.0f);
    gate.threshold.setStart (-6.0f);
    gate.threshold.setEnd (-8.0f);
    gate.attack.setStart (0.2f);
    gate.attack.setEnd (50.0f);
    gate.release.setStart (3000.0f);
    gate.release.setEnd (10000.0f);
    gate.prepare ({(double)rate, 512, 2});
    const auto output = rendered (gate, input, 512, length);

    FormulaGate formula{gate, (float)rate};
    float largest = 0.0f, lowestGain = 1.0f;
    for (int i = 0; i < length; ++i)
    {
        float left = input.getSample (0, i), right = input.getSample (1, i);
        formula.process (left, right, i, length);
        lowestGain = std::min (lowestGain, formula.gain);
        largest =
            std::max ({largest, std::abs (output.getSample (0, i) - left), std::abs (output.getSample (1, i) - right)});
    }
    EXPECT_LT (lowestGain, 0.1f); // the release covered most of the way down
    EXPECT_LE (largest, 1.0e-5f);
}
