#include "DeesserModule.h"
#include "LinkwitzRileyCrossover.h"

#include "ModuleControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr int cycle = 1 << 20;

void prepareDeesser (DeesserModule& deesser, float frequency, float thresholdDb, double rate = 44100.0)
{
    setConstant (deesser.frame.mix, 100.0f);
    setConstant (deesser.frequency, frequency);
    setConstant (deesser.threshold, thresholdDb);
    deesser.prepare ({rate, 512, 2});
}

// Level in dB of the output over the last half of one second of a sine on both channels (channel 1 inverted).
float outputLevelDb (DeesserModule& deesser, float frequency, float amplitude, double rate = 44100.0)
{
    const int n = (int)rate;
    double sumSquares = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const float x = amplitude * std::sin (juce::MathConstants<float>::twoPi * frequency * (float)i / (float)rate);
        const float left = deesser.processSample (x, 0, i, cycle, i, cycle);
        const float right = deesser.processSample (-x, 1, i, cycle, i, cycle);
        EXPECT_NEAR (left, -right, 1.0e-5f);
        if (i >= n / 2)
            sumSquares += (double)left * left;
    }
    const double rms = std::sqrt (sumSquares / (n - n / 2));
    return (float)(20.0 * std::log10 (rms * std::sqrt (2.0) / amplitude));
}
} // namespace

TEST (DeesserModule, BelowTheThresholdTheTwoBandsSumBackToTheInputLevel)
{
    for (const float crossover : {1000.0f, 5000.0f, 10000.0f})
        for (const float frequency : {100.0f, 1000.0f, 5000.0f, 10000.0f, 15000.0f})
        {
            DeesserModule deesser;
            prepareDeesser (deesser, crossover, 0.0f);
            EXPECT_NEAR (outputLevelDb (deesser, frequency, 0.01f), 0.0f, 0.02f) << crossover << " Hz, " << frequency;
        }
}

TEST (DeesserModule, ACrossoverAboveTheNyquistFrequencyIsHeldBelowIt)
{
    DeesserModule deesser;
    prepareDeesser (deesser, 10000.0f, 0.0f, 16000.0);
    EXPECT_NEAR (outputLevelDb (deesser, 3000.0f, 0.01f, 16000.0), 0.0f, 0.02f);
    EXPECT_NEAR (outputLevelDb (deesser, 7000.0f, 0.01f, 16000.0), 0.0f, 0.02f);
}

TEST (DeesserModule, ReducesOnlyTheHighBandAboveTheThreshold)
{
    // A -6 dB sine 24 dB above a -30 dB threshold: 0.75 dB of reduction per dB of excess in the high band.
    DeesserModule highTone;
    prepareDeesser (highTone, 3000.0f, -30.0f);
    EXPECT_NEAR (outputLevelDb (highTone, 12000.0f, 0.5f), -18.0f, 1.0f);

    DeesserModule lowTone;
    prepareDeesser (lowTone, 3000.0f, -30.0f);
    EXPECT_NEAR (outputLevelDb (lowTone, 200.0f, 0.5f), 0.0f, 0.1f);

    DeesserModule quietHighTone;
    prepareDeesser (quietHighTone, 3000.0f, -30.0f);
    EXPECT_NEAR (outputLevelDb (quietHighTone, 12000.0f, 0.01f), 0.0f, 0.05f); // -40 dB: below the threshold
}

TEST (DeesserModule, ThresholdAndCrossoverJumpsAreFollowedOverTheirRamps)
{
    // A -6 dB tone settles, then one control jumps. The threshold's smoother takes 20 ms (882 frames at
    // 44.1 kHz), the crossover's 50 ms (2205 frames); each channel steps its own once per frame.
    struct Window
    {
        int from, to;        // frames after the jump
        float lowDb, highDb; // peak output level relative to the tone
    };
    struct Case
    {
        const char* what;
        float crossover, thresholdDb, toneHz;
        bool jumpsThreshold; // else the crossover jumps
        float jumpTo;
        std::array<Window, 3> windows;
    };
    const Case cases[] = {
        // 0 dB -> -50 dB over a 12 kHz tone in the high band: no reduction while the threshold is still above the
        // tone's level, 0.75 dB per dB of excess half-way (-25 dB) and at the end (-50 dB).
        {"threshold",
         3000.0f,
         0.0f,
         12000.0f,
         true,
         -50.0f,
         {{{10, 88, -1.0f, 0.5f}, {421, 461, -16.5f, -11.5f}, {1500, 2500, -35.0f, -30.0f}}}},
        // 1 kHz -> 10 kHz under a 3 kHz tone, 44 dB above a -50 dB threshold: reduced while the crossover stays
        // below the tone, partly in the low band a seventh of the way (2.2 kHz: -12 dB), whole once past it.
        {"crossover",
         1000.0f,
         -50.0f,
         3000.0f,
         false,
         10000.0f,
         {{{20, 110, -60.0f, -20.0f}, {290, 310, -16.0f, -8.0f}, {3000, 4000, -1.0f, 0.5f}}}},
    };
    for (const auto& c : cases)
    {
        DeesserModule deesser;
        prepareDeesser (deesser, c.crossover, c.thresholdDb);
        const float amplitude = 0.5f;
        const int settle = 22050;
        std::vector<float> after;
        for (int i = 0; i < settle + 4000; ++i)
        {
            if (i == settle)
                setConstant (c.jumpsThreshold ? deesser.threshold : deesser.frequency, c.jumpTo);
            const float x = amplitude * std::sin (juce::MathConstants<float>::twoPi * c.toneHz * (float)i / 44100.0f);
            const float left = deesser.processSample (x, 0, i, cycle, i, cycle);
            deesser.processSample (x, 1, i, cycle, i, cycle);
            if (i >= settle)
                after.push_back (left);
        }
        for (const auto& w : c.windows)
        {
            float peak = 0.0f;
            for (int i = w.from; i < w.to; ++i)
                peak = std::max (peak, std::abs (after[(size_t)i]));
            const float levelDb = 20.0f * std::log10 (peak / amplitude);
            EXPECT_GE (levelDb, w.lowDb) << c.what << " " << w.from << ".." << w.to;
            EXPECT_LE (levelDb, w.highDb) << c.what << " " << w.from << ".." << w.to;
        }
    }
}

TEST (DeesserModule, MixZeroAppliesOnlyTheGains)
{
    DeesserModule deesser;
    prepareDeesser (deesser, 5000.0f, -50.0f);
    setConstant (deesser.frame.mix, 0.0f);
    for (int i = 0; i < 256; ++i)
    {
        const float x = std::sin ((float)i * 1.3f);
        ASSERT_EQ (deesser.processSample (x, i & 1, i, cycle, i, cycle), x);
    }
    setConstant (deesser.frame.inputGain, 6.0f);
    setConstant (deesser.frame.outputGain, -6.0f);
    EXPECT_NEAR (deesser.processSample (0.5f, 0, 0, cycle, 0, cycle), 0.5f, 1.0e-5f); // +6 dB, then -6 dB

    setConstant (deesser.frame.mix, 100.0f);
    deesser.frame.follow.set (2.0f);
    EXPECT_EQ (deesser.processSample (0.5f, 0, 0, cycle, 0, cycle), 0.5f);
}

TEST (LinkwitzRileyCrossover, MatchesJuceFilterWhileTheCutoffMovesEverySample)
{
    // The crossover redesigns on every sample of a sweep with its own tan; the reference is JUCE's filter, whose
    // tan runs in double. Full-scale noise and steps through both bands: within 1e-5.
    for (const double rate : {44100.0, 96000.0})
    {
        LinkwitzRileyCrossover crossover;
        crossover.setSampleRate (rate);
        juce::dsp::LinkwitzRileyFilter<float> reference;
        reference.prepare ({rate, 512, 1});
        juce::Random random (7);
        float largest = 0.0f;
        const int n = (int)rate;
        for (int i = 0; i < n; ++i)
        {
            const float cutoff = std::min (1000.0f + 9000.0f * (float)i / (float)n, 0.49f * (float)rate);
            crossover.setCutoffFrequency (cutoff);
            reference.setCutoffFrequency (cutoff);
            const float x = (i / 500) % 2 == 0 ? 2.0f * random.nextFloat() - 1.0f : ((i / 50) % 2 == 0 ? 1.0f : -1.0f);
            float low = 0.0f, high = 0.0f, expectedLow = 0.0f, expectedHigh = 0.0f;
            crossover.processSample (x, low, high);
            reference.processSample (0, x, expectedLow, expectedHigh);
            largest = std::max ({largest, std::abs (low - expectedLow), std::abs (high - expectedHigh)});
        }
        EXPECT_LT (largest, 1.0e-5f) << rate;
    }
}
