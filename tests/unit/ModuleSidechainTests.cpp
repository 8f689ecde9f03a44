#include "modules/SidechainModule.h"

#include "dsp/GainRule.h"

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
// Times (ms) at which each envelope's value is fixed; the last is the time of the last sample.
constexpr std::array<float, 16> tableTimesMs{0,   5,   10,  20,  50,  100, 150, 200,
                                             250, 300, 350, 400, 450, 995, 998, 44099.0f / 44.1f};

struct ShapeRow
{
    const char* name;
    std::array<float, 16> values;
    float firstFullMs;
    float lastFullMs;
};

const std::array<ShapeRow, SidechainModule::numShapes> shapeTable{{
    {"Classic",
     {0.392f, 0.040f, 0.002f, 0.000f, 0.000f, 0.000f, 0.015f, 0.074f, 0.211f, 0.444f, 0.707f, 0.897f, 0.980f, 0.795f,
      0.554f, 0.394f},
     496,
     992},
    {"Punch",
     {0.130f, 0.084f, 0.077f, 0.067f, 0.039f, 0.032f, 0.185f, 0.402f, 0.613f, 0.790f, 0.910f, 0.975f, 0.999f, 0.544f,
      0.271f, 0.131f},
     450,
     990},
    {"Quick",
     {0.137f, 0.081f, 0.072f, 0.057f, 0.019f, 0.125f, 0.332f, 0.532f, 0.706f, 0.844f, 0.933f, 0.983f, 0.999f, 1.000f,
      0.455f, 0.139f},
     445,
     995},
    {"Short",
     {0.070f, 0.010f, 0.002f, 0.000f, 0.006f, 0.080f, 0.312f, 0.637f, 0.842f, 0.936f, 0.981f, 0.998f, 1.000f, 1.000f,
      0.403f, 0.071f},
     409,
     995},
    {"Shorter",
     {0.066f, 0.010f, 0.008f, 0.014f, 0.050f, 0.396f, 0.883f, 0.972f, 0.998f, 1.000f, 1.000f, 1.000f, 1.000f, 1.000f,
      0.403f, 0.067f},
     257,
     995},
    {"Tight",
     {0.244f, 0.039f, 0.017f, 0.005f, 0.000f, 0.002f, 0.017f, 0.052f, 0.131f, 0.360f, 0.708f, 0.859f, 0.927f, 0.745f,
      0.446f, 0.246f},
     632,
     992},
    {"Tighter",
     {0.062f, 0.009f, 0.002f, 0.000f, 0.000f, 0.000f, 0.000f, 0.012f, 0.075f, 0.359f, 0.847f, 0.969f, 0.999f, 0.662f,
      0.267f, 0.063f},
     451,
     992},
}};

void prepareSidechain (SidechainModule& sidechain, int follow, float mixPercent, float volumeDb = 0.0f)
{
    sidechain.setFollow (follow);
    setConstant (sidechain.frame.mix, mixPercent);
    setConstant (sidechain.volume, volumeDb);
    sidechain.prepare ({48000.0, 512, 2});
}
} // namespace

TEST (SidechainModule, EachEnvelopeReadsItsFixedValues)
{
    SidechainModule sidechain;
    for (int shape = 0; shape < SidechainModule::numShapes; ++shape)
    {
        const auto& row = shapeTable[(size_t)shape];
        sidechain.shape.set ((float)shape);
        // A ten-second pass puts every whole millisecond on a whole position: 441 positions a millisecond.
        for (size_t k = 0; k < tableTimesMs.size(); ++k)
            EXPECT_NEAR (sidechain.shapeValue ((int)std::lround (tableTimesMs[k] * 441.0f), 441000, true),
                         row.values[k], 0.002f)
                << row.name << " at " << tableTimesMs[k] << " ms";

        // Full level is first and last reached where the table says, and held in between.
        int first = -1, last = -1;
        for (int n = 0; n < 44100; ++n)
            if (sidechain.shapeValue (n, 44100, true) >= 0.999f)
            {
                first = first < 0 ? n : first;
                last = n;
            }
        EXPECT_NEAR ((float)first / 44.1f, row.firstFullMs, 1.0f) << row.name;
        EXPECT_NEAR ((float)last / 44.1f, row.lastFullMs, 1.0f) << row.name;
        for (int n = first; n <= last; n += 7)
            ASSERT_GE (sidechain.shapeValue (n, 44100, true), 0.999f) << row.name << " " << n;
    }
}

TEST (SidechainModule, AShortSliceStepsThroughTheEnvelopeAndStopsWhenNotPlaying)
{
    SidechainModule sidechain;
    sidechain.shape.set (3.0f);
    // A 100-sample slice reads every 441st value of the 44100-sample curve.
    for (int p = 0; p < 100; ++p)
        ASSERT_NEAR (sidechain.shapeValue (p, 100, true), sidechain.shapeValue (p * 441, 44100, true), 1.0e-4f) << p;
    EXPECT_NEAR (sidechain.shapeValue (150, 100, true), sidechain.shapeValue (50, 100, true), 1.0e-6f);
    // Half-way between two samples of the curve the value is interpolated.
    const float a = sidechain.shapeValue (1000, 44100, true);
    const float b = sidechain.shapeValue (1001, 44100, true);
    EXPECT_NEAR (sidechain.shapeValue (2001, 88200, true), 0.5f * (a + b), 1.0e-5f);

    EXPECT_EQ (sidechain.shapeValue (10, 100, false), 1.0f);
    EXPECT_EQ (sidechain.shapeValue (10, 0, true), 1.0f);
}

TEST (SidechainModule, DucksTheSignalAlongTheShapeWithEdgeFades)
{
    // The shape spans the slice (Stutter) or the cycle (Refresh), read at that segment's own position; the
    // other segment's position is set elsewhere so a mix-up shows. Refresh fades the cycle's end twice.
    const int slice = 9600, cycle = 24000, l = 480;
    struct Case
    {
        int follow, stutterPos, refreshPos;
    };
    const Case cases[] = {{0, 100, 7000}, {0, 2000, 300},   {0, 5000, 20000}, {0, 9500, 12000}, {1, 6000, 100},
                          {1, 100, 5000}, {1, 9000, 12000}, {1, 300, 23700},  {1, 7000, 23999}};
    for (const auto& c : cases)
    {
        SidechainModule sidechain;
        prepareSidechain (sidechain, c.follow, 100.0f, -6.0f);
        setConstant (sidechain.frame.inputGain, 6.0f);
        setConstant (sidechain.frame.outputGain, -3.0f);
        sidechain.reset();
        const float gi = decibelsToGain (6.0f), gv = decibelsToGain (-6.0f), go = decibelsToGain (-3.0f);

        const bool refresh = c.follow == 1;
        const int pos = refresh ? c.refreshPos : c.stutterPos;
        const int length = refresh ? cycle : slice;
        const float fadeIn = pos < l ? std::sin ((float)pos / (float)l * juce::MathConstants<float>::halfPi) : 1.0f;
        const float fadeOut =
            pos >= l && pos > length - l
                ? std::cos ((float)(pos - (length - l)) / (float)l * juce::MathConstants<float>::halfPi)
                : 1.0f;
        const float fade = fadeIn * fadeOut * (refresh && pos > length - l ? fadeOut : 1.0f);
        const float expected = go * 0.5f * gi * sidechain.shapeValue (pos, length, true) * gv * fade;
        EXPECT_NEAR (sidechain.processSample (0.5f, c.stutterPos, slice, c.refreshPos, cycle, true, slice, cycle),
                     expected, 1.0e-5f)
            << (refresh ? "Refresh at " : "Stutter at ") << pos;
    }
}

TEST (SidechainModule, LowestVolumeSilencesTheDuckedSignal)
{
    SidechainModule sidechain;
    prepareSidechain (sidechain, 0, 40.0f, -60.1f);
    EXPECT_FLOAT_EQ (sidechain.processSample (0.5f, 4000, 9600, 0, 96000, true, 9600, 96000), 0.3f);

    // The block road too, in either follow mode and with the gains swept: at 100 % only the ducked signal is left.
    for (const int follow : {0, 1})
    {
        SidechainModule blocks;
        sweepFrameForExactness (blocks.frame);
        prepareSidechain (blocks, follow, 100.0f, -60.1f);
        EXPECT_EQ (peakOrInfinity (rendered (blocks, toneTestSignal (2, 9600), 512, 4800)), 0.0f) << follow;
    }
}

TEST (SidechainModule, MixRampsOverFiftyMillisecondsOfCalls)
{
    // Volume -60.1 dB silences the ducked signal, so the output is 1 - m / 100 for an input of 1.
    SidechainModule sidechain;
    prepareSidechain (sidechain, 0, 0.0f, -60.1f);
    EXPECT_EQ (sidechain.processSample (1.0f, 4000, 9600, 0, 96000, true, 9600, 96000), 1.0f);

    setConstant (sidechain.frame.mix, 100.0f);
    // 2400 steps at 48 kHz; two channels make two calls a frame, so the ramp ends after 25 ms of audio.
    EXPECT_NEAR (sidechain.processSample (1.0f, 4000, 9600, 0, 96000, true, 9600, 96000), 1.0f - 1.0f / 2400.0f,
                 1.0e-6f);
    for (int call = 2; call < 1200; ++call)
        sidechain.processSample (1.0f, 4000, 9600, 0, 96000, true, 9600, 96000);
    EXPECT_NEAR (sidechain.processSample (1.0f, 4000, 9600, 0, 96000, true, 9600, 96000), 0.5f, 1.0e-4f);
    for (int call = 1201; call < 2400; ++call)
        sidechain.processSample (1.0f, 4000, 9600, 0, 96000, true, 9600, 96000);
    EXPECT_NEAR (sidechain.processSample (1.0f, 4000, 9600, 0, 96000, true, 9600, 96000), 0.0f, 1.0e-6f);
}

TEST (SidechainModule, MixAtZeroAppliesBothGains)
{
    SidechainModule sidechain;
    prepareSidechain (sidechain, 1, 0.0f);
    setConstant (sidechain.frame.inputGain, 12.0f);
    setConstant (sidechain.frame.outputGain, -6.0f);
    sidechain.reset();
    for (int i = 0; i < 200; ++i)
        ASSERT_NEAR (sidechain.processSample (0.003f * (float)i, i, 9600, i, 96000, true, 9600, 96000),
                     0.003f * (float)i * std::pow (10.0f, 6.0f / 20.0f), 1.0e-6f);
}

TEST (SidechainModule, OnlyAChangedFollowModeResetsTheSmoothers)
{
    SidechainModule sidechain;
    prepareSidechain (sidechain, 0, 100.0f, -60.1f);
    setConstant (sidechain.frame.mix, 0.0f);
    const auto next = [&sidechain] { return sidechain.processSample (1.0f, 4000, 9600, 0, 96000, true, 9600, 96000); };
    EXPECT_NEAR (next(), 1.0f / 2400.0f, 1.0e-6f); // ramping down from 100 %

    sidechain.setFollow (0);
    EXPECT_NEAR (next(), 2.0f / 2400.0f, 1.0e-6f); // the same mode: still ramping

    sidechain.setFollow (1);
    EXPECT_EQ (next(), 1.0f); // a new mode: the mix jumped to its start, 0 %
}

TEST (SidechainModule, AnUnreadableEnvelopeBecomesOneSilentSample)
{
    const char garbage[] = "not a wave file at all";
    juce::AudioBuffer<float> shape (2, 10);
    SidechainModule::loadShape (garbage, sizeof (garbage), shape);
    EXPECT_EQ (shape.getNumChannels(), 1);
    EXPECT_EQ (shape.getNumSamples(), 1);
    EXPECT_EQ (shape.getSample (0, 0), 0.0f);
}

TEST (SidechainModule, BlocksStayWithinTheGainBudgetOfTheCallByCallSmoothersWhileEverythingSweeps)
{
    // Full-scale tones with every smoothed value sweeping (the volume leaving or reaching silence, the mix crossing
    // its fast-path threshold in some cases), segments that wrap inside blocks, and halfway through a control moved
    // while the smoothers still chase their targets. The reference makes one call per channel and sample.
    struct Case
    {
        double rate;
        int follow, shape, length;
        float mix0, mix1, vol0, vol1;
    };
    const Case cases[] = {
        {48000.0, 1, 2, 24000, 100.0f, 60.0f, 0.0f, -12.0f}, {44100.0, 0, 0, 22050, 0.0f, 100.0f, -60.1f, 0.0f},
        {96000.0, 1, 5, 48000, 100.0f, 0.0f, 0.0f, -60.1f},  {48000.0, 0, 3, 1999, 30.0f, 100.0f, -40.0f, -6.0f},
        {44100.0, 1, 6, 300, 100.0f, 0.0f, -60.1f, -20.0f},  {48000.0, 0, 1, 9600, 80.0f, 80.0f, -3.0f, -3.0f},
    };
    constexpr int change = 7 * 512; // a block boundary for every block size below
    for (const auto& c : cases)
    {
        const auto configure = [&c] (SidechainModule& sidechain)
        {
            sweepFrameForExactness (sidechain.frame);
            sidechain.setFollow (c.follow);
            sidechain.frame.mix.setStart (c.mix0);
            sidechain.frame.mix.setEnd (c.mix1);
            sidechain.volume.setStart (c.vol0);
            sidechain.volume.setEnd (c.vol1);
            sidechain.shape.set ((float)c.shape);
            sidechain.prepare ({c.rate, 512, 2});
        };
        const auto moveControl = [] (SidechainModule& sidechain) { sidechain.frame.outputGain.setEnd (-18.0f); };
        const int frames = 2 * change;
        juce::AudioBuffer<float> input (2, frames);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < frames; ++i)
                input.setSample (ch, i, std::sin (0.05f * (float)i + 1.3f * (float)ch));

        SidechainModule reference;
        configure (reference);
        std::vector<float> expected[2];
        for (int i = 0; i < frames; ++i)
        {
            if (i == change)
                moveControl (reference);
            const int pos = i % c.length;
            for (int ch = 0; ch < 2; ++ch)
                expected[ch].push_back (reference.processSample (input.getSample (ch, i), pos, c.length, pos, c.length,
                                                                 true, c.length, c.length));
        }

        for (const int blockSize : {512, 1, 7, 64})
        {
            SidechainModule sidechain;
            configure (sidechain);
            auto out = input;
            std::vector<int> position ((size_t)blockSize), length ((size_t)blockSize, c.length);
            for (int start = 0; start < frames; start += blockSize)
            {
                if (start == change)
                    moveControl (sidechain);
                for (int i = 0; i < blockSize; ++i)
                    position[(size_t)i] = (start + i) % c.length;
                processFramesInPlace (sidechain, out, start, blockSize, position.data(), length.data());
            }
            float largest = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < frames; ++i)
                    largest = std::max (largest, std::abs (out.getSample (ch, i) - expected[ch][(size_t)i]));
            EXPECT_LE (largest, gain_cell::gainBudget)
                << c.rate << " Hz, length " << c.length << ", shape " << c.shape << ", blocks of " << blockSize;
        }
    }
}

TEST (SidechainModule, BlocksKeepTheGainBudgetWhereAThresholdIsCrossedAndOverSteepAndShallowSweeps)
{
    // A full-scale constant through the block road against one call per channel and sample, at the budget the cells
    // are sized for. From a reset the smoothed volume leaves its floor, or the smoothed mix its fast path, a few
    // frames in, inside the first cell: there the gains jump and no parabola follows them. With the volume near its
    // floor, 24 dB of gain keep the output below full scale and make the jump plain. A short cycle keeps the
    // smoothers catching up with the sweep, in cells of a few frames; a long one lets them settle, in long cells.
    struct Case
    {
        const char* what;
        int follow, shape, length, frames;
        GainSweep sweep;
    };
    const Case cases[] = {
        {"volume leaving its floor in the first cell", 0, 0, 100000, 4096, {100, 100, -60.1f, 0, 12, 12, 12}},
        {"volume leaving its floor in the first cell, Refresh", 1, 3, 30000, 4096, {100, 100, -60.1f, 0, 12, 12, 12}},
        {"mix leaving its fast path in the first cell", 0, 0, 100000, 4096, {0, 100, -60.1f, -60.1f, 0, 0, 0}},
        {"mix leaving its fast path in the first cell, ducking", 1, 1, 100000, 4096, {0, 100, 0, 0, 0, 0, 0}},
        {"gains falling 48 dB over 2000 frames", 1, 0, 2000, 5 * 2000, {0, 0, -60.1f, -60.1f, 24, -24, -24}},
        {"gains falling 48 dB over 60000 frames", 1, 0, 60000, 2 * 60000, {0, 0, -60.1f, -60.1f, 24, -24, -24}},
        {"volume rising 30 dB over a cycle", 1, 0, 10000, 20000, {100, 100, -30, 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        const auto configure = [&c] (SidechainModule& sidechain)
        {
            sidechain.setFollow (c.follow);
            sidechain.shape.set ((float)c.shape);
            c.sweep.applyTo (sidechain.frame, sidechain.volume);
            sidechain.prepare ({48000.0, 512, 2});
        };
        SidechainModule sidechain, reference;
        configure (sidechain);
        configure (reference);
        const auto perCall = [&] (float x, int pos)
        { return reference.processSample (x, pos, c.length, pos, c.length, true, c.length, c.length); };
        EXPECT_LE (largestGainGap (sidechain, perCall, c.frames, c.length), gain_cell::gainBudget) << c.what;
    }
}

TEST (SidechainModule, FourFramesAtATimeGiveTheOneFrameBits)
{
    // Blocks of 512 take the four-frame road between the edge fades; blocks of 1 take every frame alone through the
    // same cells. Both read the envelope and form the gains with the same operations, so they agree to the bit: for
    // each shape, in both follow modes, on passes shorter and longer than the envelope.
    struct Case
    {
        int follow, shape, length;
    };
    const Case cases[] = {{0, 0, 9600},  {1, 1, 24000}, {0, 2, 1999},  {1, 3, 1000},
                          {0, 4, 88200}, {1, 5, 44101}, {0, 6, 30000}, {1, 6, 700}};
    for (const auto& c : cases)
    {
        const auto configure = [&c] (SidechainModule& sidechain)
        {
            sweepFrameForExactness (sidechain.frame);
            sidechain.setFollow (c.follow);
            sidechain.volume.setStart (-3.0f);
            sidechain.volume.setEnd (-30.0f);
            sidechain.shape.set ((float)c.shape);
            sidechain.prepare ({48000.0, 512, 2});
        };
        const int frames = std::min (2 * c.length + 333, 60000);
        juce::AudioBuffer<float> input (2, frames);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < frames; ++i)
                input.setSample (ch, i, std::sin (0.05f * (float)i + 1.3f * (float)ch) * (ch == 0 ? 1.0f : 0.25f));
        SidechainModule fourAtATime, oneAtATime;
        configure (fourAtATime);
        configure (oneAtATime);
        const auto four = rendered (fourAtATime, input, 512, c.length);
        const auto one = rendered (oneAtATime, input, 1, c.length);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < frames; ++i)
                ASSERT_EQ (four.getSample (ch, i), one.getSample (ch, i))
                    << "shape " << c.shape << ", length " << c.length << ", channel " << ch << ", frame " << i;
    }
}
