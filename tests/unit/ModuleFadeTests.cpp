#include "modules/FadeModule.h"

#include "ExactnessFrame.h"
#include "ModuleControls.h"
#include "ToneModuleRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr float halfPi = juce::MathConstants<float>::halfPi;

void prepareFade (FadeModule& fade, int follow, float volumeDb = 0.0f, double rate = 48000.0)
{
    fade.frame.follow.set ((float)follow);
    setConstant (fade.frame.mix, 100.0f);
    setConstant (fade.volume, volumeDb);
    fade.prepare ({rate, 512, 2});
}
} // namespace

TEST (FadeModule, EverySweptValueFollowsTheSelectedCurve)
{
    // The mix sweeps from 0 to 100 % over the cycle with the wet signal silent, so the output is 1 - curve(t).
    struct Case
    {
        int curve;
        float progress;
        float curved;
    };
    for (const auto& c : {Case{0, 0.5f, 0.5f}, Case{1, 0.5f, 0.25f}, Case{1, 0.8f, 0.64f}, Case{2, 0.25f, 0.1464466f},
                          Case{2, 0.5f, 0.5f}, Case{2, 0.75f, 0.8535534f}})
    {
        FadeModule fade;
        prepareFade (fade, 1, -60.1f);
        fade.curve.set ((float)c.curve);
        fade.frame.mix.setStart (0.0f); // sweeps up to 100 %
        const int length = 48000;
        const int pos = (int)(c.progress * (float)length);
        EXPECT_NEAR (fade.processSample (1.0f, 0, 1000, pos, length), 1.0f - c.curved, 1.0e-5f)
            << c.curve << " " << c.progress;

        // The volume, swept from -60 to 0 dB, follows the same curve.
        FadeModule volume;
        prepareFade (volume, 1);
        volume.curve.set ((float)c.curve);
        volume.volume.setStart (-60.0f); // sweeps up to 0 dB
        EXPECT_NEAR (20.0f * std::log10 (volume.processSample (1.0f, 0, 1000, pos, length)), -60.0f * (1.0f - c.curved),
                     1.0e-3f);
    }
}

TEST (FadeModule, StutterSlicesGetEqualPowerEdgeFadesOfTenMilliseconds)
{
    FadeModule fade;
    prepareFade (fade, 0);
    const int length = 4800;
    const int l = 480; // 10 ms at 48 kHz
    struct Case
    {
        int pos;
        float gain;
    };
    for (const auto& c : {Case{0, 0.0f}, Case{l / 2, std::sin (0.5f * halfPi)}, Case{l, 1.0f}, Case{length / 2, 1.0f},
                          Case{length - l, 1.0f}, Case{length - l / 2, std::cos (0.5f * halfPi)},
                          Case{length - 1, std::cos ((float)(l - 1) / (float)l * halfPi)}})
        EXPECT_NEAR (fade.processSample (1.0f, c.pos, length, 0, 96000), c.gain, 1.0e-6f) << c.pos;

    // A slice shorter than two fades: the first L samples get only the fade-in.
    EXPECT_NEAR (fade.processSample (1.0f, 400, 600, 0, 96000), std::sin (400.0f / 480.0f * halfPi), 1.0e-6f);
}

TEST (FadeModule, RefreshCyclesAreFadedOutTwiceAtTheirEnd)
{
    FadeModule fade;
    prepareFade (fade, 1);
    const int length = 24000;
    EXPECT_NEAR (fade.processSample (1.0f, 0, 100, 240, length), std::sin (0.5f * halfPi), 1.0e-6f);
    for (const int pos : {length - 240, length - 1})
    {
        const float once = std::cos ((float)(pos - (length - 480)) / 480.0f * halfPi);
        EXPECT_NEAR (fade.processSample (1.0f, 0, 100, pos, length), once * once, 1.0e-6f) << pos;
    }
}

TEST (FadeModule, LowestVolumeSilencesTheWetSignal)
{
    FadeModule fade;
    prepareFade (fade, 0, -60.1f);
    EXPECT_EQ (fade.processSample (0.8f, 1000, 4800, 0, 4800), 0.0f);
    setConstant (fade.frame.mix, 25.0f);
    EXPECT_FLOAT_EQ (fade.processSample (0.8f, 1000, 4800, 0, 4800), 0.6f);

    // The block road too, in either follow mode and with the gains swept: at 100 % only the wet part is left.
    for (const int follow : {0, 1})
    {
        FadeModule blocks;
        sweepFrameForExactness (blocks.frame);
        prepareFade (blocks, follow, -60.1f);
        EXPECT_EQ (peakOrInfinity (rendered (blocks, toneTestSignal (2, 9600), 512, 4800)), 0.0f) << follow;
    }
}

TEST (FadeModule, MixZeroAppliesOnlyTheCurvedInputAndOutputGains)
{
    // Quadratic curve half-way through the cycle: the input gain, swept 0 -> 12 dB, stands at 3 dB.
    FadeModule fade;
    prepareFade (fade, 1, -60.1f);
    setConstant (fade.frame.mix, 0.0f);
    fade.curve.set (1.0f);
    fade.frame.inputGain.setEnd (12.0f);
    setConstant (fade.frame.outputGain, -12.0f);
    const float gain = std::pow (10.0f, (3.0f - 12.0f) / 20.0f);
    for (const float x : {0.5f, -0.25f})
        EXPECT_NEAR (fade.processSample (x, 0, 100, 12000, 24000), x * gain, 1.0e-5f) << x;
}

TEST (FadeModule, PassesTheInputThroughWhenInactiveUnmixedOrWithoutASegment)
{
    FadeModule fade;
    prepareFade (fade, 0, -30.0f);
    setConstant (fade.frame.mix, 0.0f);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (fade.processSample (0.01f * (float)i, i, 64, i, 64), 0.01f * (float)i);

    FadeModule zeroLength;
    prepareFade (zeroLength, 0, -30.0f);
    EXPECT_EQ (zeroLength.processSample (0.5f, 0, 0, 0, 100), 0.5f);
    EXPECT_EQ (zeroLength.processSample (0.5f, 0, 100, 0, 0), 0.5f);
    zeroLength.frame.follow.set (2.0f);
    EXPECT_EQ (zeroLength.processSample (0.5f, 10, 100, 10, 100), 0.5f);
}

TEST (FadeModule, BlocksStayWithinTheGainBudgetOfThePerSampleFormulaWhileEverythingSweeps)
{
    // Full-scale tones through every swept value at once; the per-sample formula (processSample) is the reference.
    // Short segments, a mix crossing its fast-path threshold and a volume leaving silence are among the cases, and
    // segment ends fall inside blocks of every size.
    struct Case
    {
        double rate;
        int follow, curve, length;
        float mix0, mix1, vol0, vol1;
    };
    const Case cases[] = {
        {48000.0, 1, 2, 24000, 100.0f, 60.0f, -30.0f, 0.0f}, {44100.0, 0, 1, 22050, 0.0f, 100.0f, -60.1f, 0.0f},
        {96000.0, 1, 0, 48000, 100.0f, 0.0f, 0.0f, -60.1f},  {48000.0, 0, 2, 1999, 30.0f, 100.0f, -40.0f, -6.0f},
        {44100.0, 1, 1, 300, 100.0f, 0.0f, -60.1f, -20.0f},  {96000.0, 0, 2, 96000 * 3, 0.0f, 100.0f, -60.1f, 0.0f},
        {48000.0, 1, 0, 4800, 50.0f, 50.0f, -12.0f, -12.0f}, {48000.0, 1, 0, 40, 100.0f, 0.0f, -30.0f, 0.0f},
        {48000.0, 0, 2, 63, 100.0f, 20.0f, -30.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        const auto configure = [&c] (FadeModule& fade)
        {
            sweepFrameForExactness (fade.frame);
            fade.frame.follow.set ((float)c.follow);
            fade.frame.mix.setStart (c.mix0);
            fade.frame.mix.setEnd (c.mix1);
            fade.volume.setStart (c.vol0);
            fade.volume.setEnd (c.vol1);
            fade.curve.set ((float)c.curve);
            fade.prepare ({c.rate, 512, 2});
        };
        const int frames = std::min (2 * c.length + 777, 100000);
        juce::AudioBuffer<float> input (2, frames);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < frames; ++i)
                input.setSample (ch, i, std::sin (0.05f * (float)i + 1.3f * (float)ch));

        FadeModule reference;
        configure (reference);
        std::vector<float> expected[2];
        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                const int pos = i % c.length;
                expected[ch].push_back (
                    reference.processSample (input.getSample (ch, i), pos, c.length, pos, c.length));
            }

        for (const int blockSize : {512, 1, 7, 64})
        {
            FadeModule fade;
            configure (fade);
            const auto out = rendered (fade, input, blockSize, c.length);
            float largest = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < frames; ++i)
                    largest = std::max (largest, std::abs (out.getSample (ch, i) - expected[ch][(size_t)i]));
            EXPECT_LE (largest, gain_cell::gainBudget)
                << c.rate << " Hz, length " << c.length << ", curve " << c.curve << ", blocks of " << blockSize;
        }
    }
}

TEST (FadeModule, BlocksKeepTheGainBudgetWhereAThresholdIsCrossedAndOverSteepAndShallowSweeps)
{
    // A full-scale constant through the block road against the per-sample formula, at the budget the cells are sized
    // for. Where the volume is at its floor or the mix in its fast path at some positions of a cell only, the gains
    // jump and no parabola follows them. The last cell reaches past the segment's end, where the S-curve turns back
    // and a mix swept to 0 goes below it, so its far end can agree with its start while positions inside do not.
    // The gain sweeps are steep enough for cells of 4 positions and shallow enough for cells of 128.
    struct Case
    {
        const char* what;
        int follow, curve, length, frames;
        GainSweep sweep;
    };
    const Case cases[] = {
        {"volume leaving its floor in the first cell", 0, 1, 100000, 4096, {100, 100, -60.1f, 0, 0, 0, 0}},
        {"volume leaving its floor in the first cell, S-curve", 1, 2, 100000, 4096, {100, 100, -60.1f, 0, 0, 0, 0}},
        {"volume reaching its floor in the last cell", 0, 2, 100000, 100000, {100, 100, 0, -60.1f, 0, 0, 0}},
        {"mix leaving its fast path inside a cell", 0, 1, 100000, 4096, {0, 100, -60.1f, -60.1f, 0, 0, 0}},
        {"mix reaching its fast path in the last cell", 0, 2, 100200, 100200, {100, 0, -60.1f, -60.1f, 0, 0, 0}},
        {"mix at 0 only at the last positions", 0, 0, 200000, 200000, {100, 0, -60.1f, -60.1f, 0, 0, 0}},
        {"gains falling 48 dB over 418 positions", 0, 0, 418, 3 * 418, {0, 0, -60.1f, -60.1f, 24, -24, -24}},
        {"gains falling 48 dB over 16000 positions", 0, 0, 16000, 32000, {0, 0, -60.1f, -60.1f, 24, -24, -24}},
        {"volume rising 30 dB over a cycle", 1, 0, 10000, 20000, {100, 100, -30, 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        const auto configure = [&c] (FadeModule& fade)
        {
            fade.frame.follow.set ((float)c.follow);
            fade.curve.set ((float)c.curve);
            c.sweep.applyTo (fade.frame, fade.volume);
            fade.prepare ({48000.0, 512, 2});
        };
        FadeModule fade, reference;
        configure (fade);
        configure (reference);
        const auto perSample = [&] (float x, int pos)
        { return reference.processSample (x, pos, c.length, pos, c.length); };
        EXPECT_LE (largestGainGap (fade, perSample, c.frames, c.length), gain_cell::gainBudget) << c.what;
    }
}

TEST (FadeModule, TheGainCellsTakeTheVolumeFloorAndAnythingBelowForSilence)
{
    // A cell's far end may lie past the segment, where a falling volume goes below its floor: silent all the same.
    for (const float volumeDb : {-60.1f, -60.5f, -100.0f, -INFINITY})
    {
        const auto gains = PointGains::of (0.5f, 40.0f, false, volumeDb);
        EXPECT_TRUE (gains.silent) << volumeDb;
        EXPECT_EQ (gains.b, 0.0f) << volumeDb;
    }
    const auto above = PointGains::of (0.5f, 40.0f, false, std::nextafter (-60.1f, 0.0f));
    EXPECT_FALSE (above.silent);
    EXPECT_GT (above.b, 0.0f);
}

TEST (FadeModule, TheParabolaGainsFourSamplesAtATimeAsOneAtATime)
{
    // multiplyByParabola takes four samples at a time and the rest one by one, with the one-value gain's operations
    // in each lane: every sample gets the bits of gain.at (its offset), whatever its place in the run.
    const GainParabola gain{0.8f, -3.1e-3f, 2.7e-5f};
    for (const int first : {0, 1, 13, 255, 4093})
        for (const int n : {1, 3, 4, 7, 64, 259})
        {
            std::vector<float> samples ((size_t)n);
            for (int k = 0; k < n; ++k)
                samples[(size_t)k] = std::sin (0.3f * (float)k) + 0.01f;
            auto gained = samples;
            multiplyByParabola (gained.data(), n, gain, first);
            for (int k = 0; k < n; ++k)
                ASSERT_EQ (gained[(size_t)k], samples[(size_t)k] * gain.at (first + k))
                    << "first " << first << ", " << n << " samples, sample " << k;
        }
}
