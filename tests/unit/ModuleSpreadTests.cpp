#include "SpreadModule.h"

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
    for (const float width : {0.0f, 50.0f})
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
    const Case cases[] = {{50.0f, 0}, {75.0f, 288}, {100.0f, 576}};
    for (const auto& c : cases)
    {
        SpreadModule spread;
        prepareSpread (spread, c.width);
        StereoSignal input{std::vector<float> (2048), std::vector<float> (2048)};
        input.right[100] = 1.0f;
        const auto out = runModuleInBlocks (spread, input, 64);
        // An impulse on the right reaches the mid at its delay, in the frame it arrives when undelayed.
        for (size_t i = 0; i < input.left.size(); ++i)
            ASSERT_NEAR (0.5f * (out.left[i] + out.right[i]), i == (size_t)(100 + c.delay) ? 0.5f : 0.0f, 1.0e-4f)
                << c.width << " %, frame " << i;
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
