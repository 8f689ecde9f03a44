#include "modules/SpreadModule.h"

#include "ModulationModuleRun.h"
#include "ModuleControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

void prepareSpread (SpreadModule& spread, float width)
{
    setConstant (spread.frame.mix, 100.0f);
    setConstant (spread.width, width);
    spread.prepare ({rate, 512, 2});
}

// Magnitude of the side path without its gain: the side less two one-pole low-passes at 120 Hz.
double sideResponse (double frequency)
{
    const double c = (double)std::exp ((float)(-juce::MathConstants<double>::twoPi * 120.0 / rate));
    const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency / rate);
    const auto lowpass = (1.0 - c) / (1.0 - c * z1);
    return std::abs (1.0 - lowpass * lowpass);
}
} // namespace

TEST (SpreadModule, ACentredSourceStaysCentredUpToHalfWidth)
{
    // Left equal to right has no side: up to 50 % the output is the input, up to the fastest content.
    StereoSignal input{std::vector<float> (9600), {}};
    for (size_t i = 0; i < input.left.size(); ++i)
        input.left[i] = 0.5f * std::sin (0.13f * (float)i) + 0.4f * (i % 2 == 0 ? 1.0f : -1.0f);
    input.right = input.left;
    for (const float width : {0.0f, 25.0f, 50.0f})
    {
        SpreadModule spread;
        prepareSpread (spread, width);
        const auto out = runModuleInBlocks (spread, input, 512);
        EXPECT_EQ (out.left, input.left) << width;
        EXPECT_EQ (out.right, input.right) << width;
    }
    // Above 50 % only the right channel's delay, 12 ms at full width, makes a side: the mono sum is the input and
    // its copy 576 frames later.
    SpreadModule spread;
    prepareSpread (spread, 100.0f);
    const auto out = runModuleInBlocks (spread, input, 512);
    for (size_t i = 576; i < input.left.size(); ++i)
        ASSERT_NEAR (0.5f * (out.left[i] + out.right[i]), 0.5f * (input.left[i] + input.left[i - 576]), 1.0e-5f) << i;
}

TEST (SpreadModule, RaisesTheSideByTheWidthAndKeepsItsLowEndOut)
{
    for (const float width : {0.0f, 37.5f, 50.0f})
        for (const double frequency : {20.0, 120.0, 1000.0, 8000.0})
        {
            SpreadModule spread;
            prepareSpread (spread, width);
            const int frames = (int)rate;
            StereoSignal input{std::vector<float> ((size_t)frames), std::vector<float> ((size_t)frames)};
            for (int i = 0; i < frames; ++i)
            {
                input.left[(size_t)i] =
                    0.25f * (float)std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate);
                input.right[(size_t)i] = -input.left[(size_t)i];
            }
            const auto out = runModuleInBlocks (spread, input, 512);
            double side = 0.0, mid = 0.0, inPhase = 0.0;
            for (int i = frames / 2; i < frames; ++i)
            {
                side += std::pow (0.5 * (out.left[(size_t)i] - out.right[(size_t)i]), 2.0);
                inPhase += 0.5 * (out.left[(size_t)i] - out.right[(size_t)i]) * input.left[(size_t)i];
                mid += std::pow (0.5 * (out.left[(size_t)i] + out.right[(size_t)i]), 2.0);
            }
            const double gain = std::sqrt (side / (frames - frames / 2)) * std::sqrt (2.0) / 0.25;
            EXPECT_NEAR (gain, (1.0 + width / 100.0) * sideResponse (frequency), 2.0e-3)
                << width << " %, " << frequency;
            EXPECT_EQ (mid, 0.0);
            if (frequency >= 1000.0)
            {
                EXPECT_GT (inPhase, 0.0) << "the side keeps its sign, " << width << " %, " << frequency;
            }
        }
}

TEST (SpreadModule, AboveHalfWidthTheRightChannelIsDelayedBeforeTheSplit)
{
    struct Case
    {
        float width;
        int delay; // frames
    };
    const Case cases[] = {{50.0f, 0}, {75.0f, 288}, {100.0f, 576}, {60.4f, 0}};
    for (const auto& c : cases)
    {
        SpreadModule spread;
        prepareSpread (spread, c.width);
        StereoSignal input{std::vector<float> (2048), std::vector<float> (2048)};
        input.right[100] = 1.0f;
        const auto out = runModuleInBlocks (spread, input, 64);
        // An impulse on the right reaches the mid at its delay, in the frame it arrives when undelayed; 60.4 %
        // asks for 2.496 ms, 119.808 frames, shared between the frames 119 and 120 late.
        for (size_t i = 0; i < input.left.size(); ++i)
        {
            float expected = i == (size_t)(100 + c.delay) ? 0.5f : 0.0f;
            if (c.width == 60.4f)
                expected = i == 219 ? 0.5f * 0.192f : (i == 220 ? 0.5f * 0.808f : 0.0f);
            ASSERT_NEAR (0.5f * (out.left[i] + out.right[i]), expected, 1.0e-3f) << c.width << " %, frame " << i;
        }
    }
}

TEST (SpreadModule, OnAMonoTrackTheMissingRightChannelIsSilence)
{
    // Only channel 0 runs, its right input stays 0: the output is x / 2 plus the side x / 2, high-passed and raised
    // by the width, whatever delay the width asks for.
    const double frequency = 4000.0;
    const double c = (double)std::exp ((float)(-juce::MathConstants<double>::twoPi * 120.0 / rate));
    const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency / rate);
    const auto lowpass = (1.0 - c) / (1.0 - c * z1);
    const auto side = 1.0 - lowpass * lowpass;
    for (const float width : {0.0f, 50.0f, 100.0f})
    {
        SpreadModule spread;
        setConstant (spread.frame.mix, 100.0f);
        setConstant (spread.width, width);
        spread.prepare ({rate, 512, 1});
        StereoSignal input{std::vector<float> (24000), {}};
        for (size_t i = 0; i < input.left.size(); ++i)
            input.left[i] = 0.25f * (float)std::sin (juce::MathConstants<double>::twoPi * frequency * (double)i / rate);
        const auto out = runModuleInBlocks (spread, input, 512);
        double sum = 0.0;
        for (size_t i = 12000; i < out.left.size(); ++i)
            sum += (double)out.left[i] * out.left[i];
        const double gain = std::sqrt (sum / 12000.0) * std::sqrt (2.0) / 0.25;
        EXPECT_NEAR (gain, std::abs (0.5 + 0.5 * (1.0 + width / 100.0) * side), 2.0e-3) << width;
    }
}

TEST (SpreadModule, AThirdChannelStandsInForTheRightOne)
{
    // The module keeps two channels of state and counts any channel above 1 as channel 1: a third channel's sample
    // becomes the right input that the next frame's channel-0 call reads, and it gets the right output back. At full
    // mix every output is then that of a stereo run whose right channel is the third; the width above 50 % runs
    // the right channel's delay line too.
    constexpr int frames = 4800, cycle = 1 << 20;
    const auto signal = moduleTestSignal (frames, 0.5f);
    std::vector<float> third ((size_t)frames);
    for (size_t i = 0; i < third.size(); ++i)
        third[i] = 0.4f * std::sin (0.07f * (float)i + 2.0f);
    SpreadModule spread, stereo;
    prepareSpread (spread, 80.0f);
    prepareSpread (stereo, 80.0f);
    for (int i = 0; i < frames; ++i)
    {
        const auto sample = [&] (SpreadModule& module, float x, int channel)
        { return module.processSample (x, channel, i, cycle, i, cycle); };
        const float left = sample (spread, signal.left[(size_t)i], 0);
        const float right = sample (spread, signal.right[(size_t)i], 1);
        const float extra = sample (spread, third[(size_t)i], 2);
        ASSERT_EQ (left, sample (stereo, signal.left[(size_t)i], 0)) << "frame " << i;
        const float expectedRight = sample (stereo, third[(size_t)i], 1);
        ASSERT_EQ (extra, expectedRight) << "frame " << i;
        // Channel 1's own sample enters only through the mix, whose dry part is 0 here but for rounding.
        ASSERT_NEAR (right, expectedRight, 1.0e-6f) << "frame " << i;
    }
}

TEST (SpreadModule, TheWidthGlidesToANewValueInTwentyMilliseconds)
{
    // A left-only Nyquist tone makes a side of half the input; after a step of the width from 0 to 50 % the side
    // gain climbs in a straight line from 1 to 1.5 over 960 frames (20 ms at 48 kHz), then stays.
    SpreadModule spread;
    prepareSpread (spread, 0.0f);
    StereoSignal input{std::vector<float> (3000), std::vector<float> (3000, 0.0f)};
    for (size_t i = 0; i < input.left.size(); ++i)
        input.left[i] = i % 2 == 0 ? 0.5f : -0.5f;
    StereoSignal before{std::vector<float> (input.left.begin(), input.left.begin() + 1000),
                        std::vector<float> (1000, 0.0f)};
    runModuleInBlocks (spread, before, 100);
    setConstant (spread.width, 50.0f);
    StereoSignal after{std::vector<float> (input.left.begin() + 1000, input.left.end()),
                       std::vector<float> (2000, 0.0f)};
    const auto out = runModuleInBlocks (spread, after, 100);
    const double nyquistSide =
        1.0 - std::pow ((1.0 - std::exp ((float)(-juce::MathConstants<double>::twoPi * 120.0 / rate))) /
                            (1.0 + std::exp ((float)(-juce::MathConstants<double>::twoPi * 120.0 / rate))),
                        2.0);
    for (const int k : {1, 240, 480, 900, 959, 960, 1500})
    {
        const size_t i = (size_t)(k - 1);
        const double sideGain = (out.left[i] - out.right[i]) / (after.left[i] * nyquistSide);
        EXPECT_NEAR (sideGain, 1.0 + 0.5 * std::min (k, 960) / 960.0, 2.0e-3) << "frame " << k;
    }
}

TEST (SpreadModule, KeepsTheFrameRules)
{
    expectModuleFrameRules<SpreadModule> (
        [] (SpreadModule& m, double sampleRate)
        {
            sweepFrameControls (m.frame, 1.0f);
            setSweep (m.width, 0.0f, 100.0f);
            m.prepare ({sampleRate, 512, 2});
        },
        [] (SpreadModule& m) { return std::vector<SweptControl*>{&m.width}; });
}
