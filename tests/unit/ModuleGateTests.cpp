#include "GateModule.h"

#include "ModuleControls.h"

#include <gtest/gtest.h>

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

TEST (GateModule, HoldLengthFollowsTheRate)
{
    for (const auto& [rate, hold] : {std::pair{44100.0, 661}, std::pair{48000.0, 720}})
    {
        GateModule gate;
        prepareGate (gate, rate);
        int position = 0;
        runSquare (gate, position, 4000, 0.3162f);
        int open = 0;
        while (runSquare (gate, position, 1, 1.0e-6f) > 0.99999f)
            ++open;
        EXPECT_EQ (open, 25 + hold) << rate; // 25 samples of falling envelope above the closing level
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
