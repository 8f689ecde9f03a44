#include "DeesserModule.h"

#include "ModuleControls.h"

#include <gtest/gtest.h>

#include <cmath>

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
    EXPECT_FLOAT_EQ (deesser.processSample (0.5f, 0, 0, cycle, 0, cycle),
                     0.5f * decibelsToGain (6.0f) * decibelsToGain (-6.0f));

    setConstant (deesser.frame.mix, 100.0f);
    deesser.frame.follow.set (2.0f);
    EXPECT_EQ (deesser.processSample (0.5f, 0, 0, cycle, 0, cycle), 0.5f);
}
