#include "modules/DeesserModule.h"
#include "dsp/LinkwitzRileyCrossover.h"

#include "ExactnessFrame.h"
#include "ModuleControls.h"
#include "ToneModuleRun.h"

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

// One channel of the de-esser as its formula reads: JUCE's Linkwitz-Riley low-pass and high-pass redesigned every
// sample, its own two smoothers, and levels and gains by log10 and pow in double.
struct FormulaDeesserChannel
{
    juce::dsp::LinkwitzRileyFilter<float> low, high;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> frequency, threshold;
    float envelope = 0.0f, attack = 0.0f, release = 0.0f;

    FormulaDeesserChannel (const DeesserModule& deesser, double rate)
    {
        low.setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
        high.setType (juce::dsp::LinkwitzRileyFilterType::highpass);
        low.prepare ({rate, 512, 1});
        high.prepare ({rate, 512, 1});
        frequency.reset ((int)std::floor (rate * 0.05));
        threshold.reset ((int)std::floor (rate * 0.02));
        frequency.setCurrentAndTargetValue (deesser.frequency.start());
        threshold.setCurrentAndTargetValue (deesser.threshold.start());
        attack = std::exp (-1.0f / ((float)rate * 0.0001f));
        release = std::exp (-1.0f / ((float)rate * 0.01f));
    }

    float process (const DeesserModule& deesser, float x, int pos, int length)
    {
        const float t = (float)pos / (float)length;
        const double m = deesser.frame.mix.sweep (t) / 100.0;
        const double xi = x * exactGain (deesser.frame.inputGain, pos, length);
        const double gOut = exactGain (deesser.frame.outputGain, pos, length);
        frequency.setTargetValue (deesser.frequency.sweep (t));
        threshold.setTargetValue (deesser.threshold.sweep (t));
        const float cutoff = frequency.getNextValue();
        const double thresholdDb = threshold.getNextValue();
        low.setCutoffFrequency (cutoff);
        high.setCutoffFrequency (cutoff);
        const float lowBand = low.processSample (0, (float)xi), highBand = high.processSample (0, (float)xi);
        const float level = std::abs (highBand);
        envelope = (envelope - level) * (envelope < level ? attack : release) + level;
        const double levelDb = envelope > 0.0f ? std::max (-100.0, 20.0 * std::log10 ((double)envelope)) : -100.0;
        const double reduction = std::pow (10.0, std::min ((thresholdDb - levelDb) * 0.75, 0.0) / 20.0);
        const double wet = lowBand + reduction * highBand;
        return (float)(gOut * (xi + m * (wet - xi)));
    }
};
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
            crossover.split (x, low, high);
            reference.processSample (0, x, expectedLow, expectedHigh);
            largest = std::max ({largest, std::abs (low - expectedLow), std::abs (high - expectedHigh)});
        }
        EXPECT_LT (largest, 1.0e-5f) << rate;
    }
}

TEST (LinkwitzRileyCrossover, PairGivesEachChannelTheBitsOfItsOwnCrossover)
{
    // Two crossovers side by side in lanes against one crossover per channel, with the cut-off moving every sample
    // and other noise on each channel. The pair hands its states back and takes them again every 100 samples, and
    // the crossovers run a sample of their own in between, so a state in a wrong lane shows too.
    LinkwitzRileyCrossover left, right, pairLeft, pairRight;
    for (auto* crossover : {&left, &right, &pairLeft, &pairRight})
        crossover->setSampleRate (48000.0);
    juce::Random random (11);
    const auto noise = [&random] { return 2.0f * random.nextFloat() - 1.0f; };
    for (int run = 0; run < 40; ++run)
    {
        LinkwitzRileyCrossover::Pair pair (pairLeft, pairRight);
        for (int i = 0; i < 100; ++i)
        {
            const float cutoff = 800.0f + 9000.0f * std::abs (std::sin (0.0011f * (float)(run * 100 + i)));
            for (auto* crossover : {&left, &right, &pairLeft})
                crossover->setCutoffFrequency (cutoff);
            pair.takeCoefficients (pairLeft);
            const float x[2] = {noise(), 0.3f * noise()};
            float low[2], high[2];
            left.split (x[0], low[0], high[0]);
            right.split (x[1], low[1], high[1]);
            FloatLanes pairLow, pairHigh;
            pair.split (FloatLanes::pair (x[0], x[1]), pairLow, pairHigh);
            for (int c = 0; c < 2; ++c)
            {
                ASSERT_EQ (pairLow.lane (c), low[c]) << "channel " << c << ", sample " << run * 100 + i;
                ASSERT_EQ (pairHigh.lane (c), high[c]) << "channel " << c << ", sample " << run * 100 + i;
            }
        }
        pair.store();
        pairRight.copyCutoff (pairLeft);
        float low[2], high[2], pairLow[2], pairHigh[2];
        left.split (0.25f, low[0], high[0]);
        right.split (-0.5f, low[1], high[1]);
        pairLeft.split (0.25f, pairLow[0], pairHigh[0]);
        pairRight.split (-0.5f, pairLow[1], pairHigh[1]);
        for (int c = 0; c < 2; ++c)
        {
            ASSERT_EQ (pairLow[c], low[c]) << "channel " << c << " after run " << run;
            ASSERT_EQ (pairHigh[c], high[c]) << "channel " << c << " after run " << run;
        }
    }
}

TEST (DeesserModule, StereoBlockRoadGivesTheBitsOfTheScalarRoad)
{
    // Loud sibilance on the left, quieter on the right, under a threshold swept from above both to below both and a
    // crossover swept across the sibilance: the channels' reductions switch at other frames. The stereo block road
    // (both channels in lanes) and a mono module (which runs the one-value road in blocks too) against
    // processSample, the one-value road.
    const double rate = 48000.0;
    const int cycleLength = 12000, length = 3 * cycleLength;
    struct Case
    {
        int channels;
        float thresholdStart, thresholdEnd, crossoverStart, crossoverEnd;
    };
    const Case cases[] = {
        {2, 0.0f, -50.0f, 9000.0f, 2000.0f}, {2, -45.0f, -5.0f, 1500.0f, 8000.0f}, {1, 0.0f, -50.0f, 9000.0f, 2000.0f}};
    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> input (c.channels, length);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < length; ++i)
            {
                const float s = (float)i / (float)rate;
                const float sibilance = ch == 0 ? 0.5f : 0.05f;
                input.setSample (
                    ch, i,
                    0.3f * std::sin (juce::MathConstants<float>::twoPi * 250.0f * s + (float)ch) +
                        sibilance * std::sin (juce::MathConstants<float>::twoPi * (5000.0f + 300.0f * (float)ch) * s));
            }
        auto setUp = [&] (DeesserModule& deesser)
        {
            sweepFrameControls (deesser.frame);
            deesser.threshold.setStart (c.thresholdStart);
            deesser.threshold.setEnd (c.thresholdEnd);
            deesser.frequency.setStart (c.crossoverStart);
            deesser.frequency.setEnd (c.crossoverEnd);
            deesser.prepare ({rate, 512, (juce::uint32)c.channels});
        };
        DeesserModule blocks, samples;
        setUp (blocks);
        setUp (samples);
        const auto output = rendered (blocks, input, 512, cycleLength);
        for (int i = 0; i < length; ++i)
        {
            const int pos = i % cycleLength;
            for (int ch = 0; ch < c.channels; ++ch)
                ASSERT_EQ (output.getSample (ch, i),
                           samples.processSample (input.getSample (ch, i), ch, pos, cycleLength, pos, cycleLength))
                    << c.channels << " channels, threshold " << c.thresholdStart << " to " << c.thresholdEnd
                    << " dB, channel " << ch << ", sample " << i;
        }
    }
}

TEST (DeesserModule, WithEverythingSweepingStaysWithinMinus100DecibelsOfTheFormula)
{
    // Full-scale tones below and above the crossovers, stepping between loud and quiet, through two cycles: the
    // frame sweeps hard, the crossover 2 to 9 kHz and the threshold -10 to -45 dB, and both jump back at the
    // cycle's restart, where the smoothers ramp. The block road runs both channels side by side; the per-sample
    // road must give the same samples to the bit.
    const double rate = 48000.0;
    const int cycleLength = 24000, length = 2 * cycleLength;
    juce::AudioBuffer<float> input (2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
        {
            const float level = (i / 1200) % 3 == 0 ? 1.0f : ((i / 1200) % 3 == 1 ? 0.1f : 0.003f);
            const float s = (float)i / (float)rate;
            input.setSample (
                c, i,
                level * (0.5f * std::sin (juce::MathConstants<float>::twoPi * 300.0f * s + (float)c) +
                         0.5f * std::sin (juce::MathConstants<float>::twoPi * 7000.0f * s * (1.0f + 0.2f * (float)c))));
        }
    auto setUp = [&] (DeesserModule& deesser)
    {
        sweepFrameForExactness (deesser.frame);
        deesser.frequency.setStart (2000.0f);
        deesser.frequency.setEnd (9000.0f);
        deesser.threshold.setStart (-10.0f);
        deesser.threshold.setEnd (-45.0f);
        deesser.prepare ({rate, 512, 2});
    };
    DeesserModule blocks, samples;
    setUp (blocks);
    setUp (samples);
    const auto output = rendered (blocks, input, 512, cycleLength);

    FormulaDeesserChannel left (samples, rate), right (samples, rate);
    float largest = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        const int pos = i % cycleLength;
        const float expected[2] = {left.process (samples, input.getSample (0, i), pos, cycleLength),
                                   right.process (samples, input.getSample (1, i), pos, cycleLength)};
        for (int c = 0; c < 2; ++c)
        {
            const float x = samples.processSample (input.getSample (c, i), c, pos, cycleLength, pos, cycleLength);
            ASSERT_EQ (x, output.getSample (c, i)) << "channel " << c << ", sample " << i;
            largest = std::max (largest, std::abs (x - expected[c]));
        }
    }
    EXPECT_LE (largest, 1.0e-5f);
}
