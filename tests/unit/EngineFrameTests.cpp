#include "frame/FxModuleFrame.h"
#include "dsp/SegmentFades.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (EngineFrame, ProgressFollowsTheSelectedSegment)
{
    struct Case
    {
        FollowMode mode;
        int stutterPos, stutterLength, refreshPos, refreshLength;
        float expected;
    };
    const Case cases[] = {
        {FollowMode::stutter, 300, 1200, 900, 1000, 0.25f},
        {FollowMode::refresh, 300, 1200, 900, 1000, 0.9f},
        {FollowMode::inactive, 300, 1200, 900, 1000, 0.0f},
        {FollowMode::stutter, 300, 0, 900, 1000, 0.0f},   // no slice yet
        {FollowMode::refresh, 300, 1200, 900, 0, 0.0f},   // no cycle yet
        {FollowMode::stutter, -5, 1200, 0, 1000, 0.0f},   // clamped below
        {FollowMode::refresh, 0, 1200, 1500, 1000, 1.0f}, // clamped above
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (moduleProgress ((int)c.mode, c.stutterPos, c.stutterLength, c.refreshPos, c.refreshLength),
                         c.expected)
            << (int)c.mode << " " << c.stutterPos << "/" << c.stutterLength;
}

TEST (EngineFrame, SweepRunsFromStartToEndAndHoldsNearlyEqualPairs)
{
    EXPECT_FLOAT_EQ (sweepValue (100.0f, 0.0f, 0.0f), 100.0f);
    EXPECT_FLOAT_EQ (sweepValue (100.0f, 0.0f, 0.5f), 50.0f);
    EXPECT_FLOAT_EQ (sweepValue (-30.0f, -10.0f, 0.25f), -25.0f);
    EXPECT_EQ (sweepValue (5.0f, 5.0009f, 1.0f), 5.0f);
    EXPECT_FLOAT_EQ (sweepValue (5.0f, 5.002f, 1.0f), 5.002f);
}

TEST (EngineFrame, ControlsClampAndIgnoreNaN)
{
    SweptControl control (-30.0f, -80.0f, 0.0f);
    const std::pair<float, float> cases[] = {
        {-200.0f, -80.0f}, {12.0f, 0.0f}, {-45.5f, -45.5f}, {INFINITY, 0.0f}, {-INFINITY, -80.0f}};
    for (const auto& [input, stored] : cases)
    {
        control.setEnd (input);
        EXPECT_EQ (control.end(), stored) << input;
    }
    control.setStart (-12.0f);
    control.setStart (std::nanf (""));
    EXPECT_EQ (control.start(), -12.0f);

    FollowSetting follow;
    for (const auto& [input, stored] : {std::pair{1.9f, 1}, {-3.0f, 0}, {7.0f, 2}, {2.0f, 2}})
    {
        follow.set (input);
        EXPECT_EQ (follow.get(), stored) << input;
    }
    follow.set (std::nanf (""));
    EXPECT_EQ (follow.get(), 2);
}

TEST (EngineFrame, CommonFormAppliesGainsMixAndFastPath)
{
    FxModuleFrame frame (-24.0f, 24.0f);
    int effectCalls = 0;
    const auto halve = [&effectCalls] (float xi)
    {
        ++effectCalls;
        return xi * 0.5f;
    };

    // Inactive: the input comes back bit for bit and the effect does not run.
    frame.follow.set (2.0f);
    frame.mix.setStart (100.0f);
    frame.inputGain.setStart (6.0f);
    EXPECT_EQ (frame.processCommonForm (0.3f, 0.0f, halve), 0.3f);
    EXPECT_EQ (effectCalls, 0);

    // A mix below 0.001 % takes the fast path with both gains applied.
    frame.follow.set (0.0f);
    frame.mix.setStart (0.0009f);
    frame.outputGain.setStart (-6.0f);
    EXPECT_NEAR (frame.processCommonForm (0.3f, 0.0f, halve), 0.3f, 1.0e-5f); // +6 dB, then -6 dB
    EXPECT_EQ (effectCalls, 0);

    frame.mix.setStart (0.001f);
    frame.processCommonForm (0.3f, 0.0f, halve);
    EXPECT_EQ (effectCalls, 1);

    // Mix 50 % between the gained input (0.3 at +6 dB: 0.5986) and the wet signal (half of it), then -6 dB.
    frame.mix.setStart (50.0f);
    EXPECT_NEAR (frame.processCommonForm (0.3f, 0.0f, halve), 0.3f * 0.75f, 1.0e-5f);
}

TEST (EngineFades, QuarterSineInQuarterCosineOut)
{
    constexpr int fade = 720;
    EXPECT_EQ (applySegmentFade (fade, 1.0f, 0, 18000), 0.0f);
    EXPECT_FLOAT_EQ (applySegmentFade (fade, 1.0f, 360, 18000), std::sin (0.5f * 1.5707964f));
    EXPECT_EQ (applySegmentFade (fade, 1.0f, 720, 18000), 1.0f);
    EXPECT_EQ (applySegmentFade (fade, 1.0f, 17280, 18000), 1.0f);
    EXPECT_FLOAT_EQ (applySegmentFade (fade, 1.0f, 17999, 18000), std::cos (719.0f / 720.0f * 1.5707964f));
    EXPECT_GT (applySegmentFade (fade, 1.0f, 17999, 18000), 0.0f); // never silent inside the segment

    // A segment shorter than two fades: the fade-in wins over its first samples.
    EXPECT_FLOAT_EQ (applySegmentFade (fade, 1.0f, 600, 1000), std::sin (600.0f / 720.0f * 1.5707964f));
    EXPECT_FLOAT_EQ (applySegmentFade (fade, 1.0f, 800, 1000), std::cos (520.0f / 720.0f * 1.5707964f));

    EXPECT_EQ (fadeOutAtEnd (fade, 0.7f, 0, 18000), 0.7f);
    EXPECT_FLOAT_EQ (fadeOutAtEnd (fade, 1.0f, 17999, 18000), std::cos (719.0f / 720.0f * 1.5707964f));
}
