#include "dsp/Lanes.h"
#include "frame/RampedFrameGains.h"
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

// Each of the frame's per-sample roads with the follow mode Inactive, the mix just below and just above its fast
// path's edge: whether the effect runs, and what the road gives when it does not. Input gain +6 dB, output -6 dB.
TEST (EngineFrame, RoadsPassWhatTheirOutputFormGivesWithoutTheEffect)
{
    enum class Road
    {
        onMix,
        onWet,
        whereMixOn
    };
    struct Case
    {
        Road road;
        float follow, mix;
        bool runs;
        float passed; // what the road gives without the effect
    };
    const float x = 0.3f, bothGains = 0.3f, inputGainOnly = 0.3f * 1.9952623f;
    const Case cases[] = {
        {Road::onMix, 2.0f, 100.0f, false, x},
        {Road::onWet, 2.0f, 100.0f, false, x},
        {Road::whereMixOn, 2.0f, 100.0f, false, x},
        {Road::onMix, 0.0f, 0.0009f, false, bothGains},
        {Road::onWet, 0.0f, 0.0009f, false, inputGainOnly},
        {Road::whereMixOn, 0.0f, 0.0009f, false, x},
        {Road::onMix, 0.0f, 0.001f, true, NAN},
        {Road::onWet, 0.0f, 0.001f, true, NAN},
        {Road::whereMixOn, 0.0f, 0.001f, true, NAN},
    };
    // A module whose effect notes that it ran and on what.
    struct Module
    {
        FxModuleFrame frame{-24.0f, 24.0f};
        bool ran = false;
        float xi = 0.0f;
        float effect (const FrameSample& s, int) noexcept
        {
            ran = true;
            xi = s.xi;
            return -1.0f;
        }
    };
    for (const auto& c : cases)
    {
        Module module;
        auto& frame = module.frame;
        frame.follow.set (c.follow);
        frame.mix.setStart (c.mix);
        frame.mix.setEnd (c.mix);
        frame.inputGain.setStart (6.0f);
        frame.inputGain.setEnd (6.0f);
        frame.outputGain.setStart (-6.0f);
        frame.outputGain.setEnd (-6.0f);
        RampedFrameGains gains;
        const FramePositions at{100, 1000, 100, 1000};
        const float y = c.road == Road::onMix   ? gains.runOnMix<&Module::effect> (module, 0, x, at)
                        : c.road == Road::onWet ? gains.runOnWet<&Module::effect> (module, 0, x, at)
                                                : gains.runWhereMixOn<&Module::effect> (module, 0, x, at);
        const auto name = ::testing::Message() << (int)c.road << " follow " << c.follow << " mix " << c.mix;
        EXPECT_EQ (module.ran, c.runs) << name;
        if (c.runs)
        {
            EXPECT_EQ (y, -1.0f) << name;
            EXPECT_FLOAT_EQ (module.xi, inputGainOnly) << name;
        }
        else
        {
            EXPECT_NEAR (y, c.passed, 1.0e-6f) << name;
        }
    }
}

// The output forms at mix 50 % (and 150 %, which the held forms take as 100 %) with an output gain of 0.5.
TEST (EngineFrame, OutputFormsPutTheOutputGainOnTheMixOrOnTheWetPart)
{
    const FrameValues half{0.0f, 0, 0, 50.0f, 1.0f, 0.5f}, over{0.0f, 0, 0, 150.0f, 1.0f, 0.5f};
    const float dry = 0.6f, wet = 0.2f;
    EXPECT_FLOAT_EQ (half.gainOnMix (dry, wet), 0.5f * (0.6f + 0.5f * (0.2f - 0.6f)));
    EXPECT_FLOAT_EQ (half.gainOnWet (dry, wet), 0.6f + 0.5f * (0.5f * 0.2f - 0.6f));
    EXPECT_FLOAT_EQ (half.gainOnMixHeld (dry, wet), half.gainOnMix (dry, wet));
    EXPECT_FLOAT_EQ (half.gainOnWetHeld (dry, wet), half.gainOnWet (dry, wet));
    EXPECT_FLOAT_EQ (over.gainOnMixHeld (dry, wet), 0.5f * wet);
    EXPECT_FLOAT_EQ (over.gainOnWetHeld (dry, wet), 0.5f * wet);

    // Side by side, each lane as one value gives it.
    float lanes[4];
    half.gainOnMix (FloatLanes::of (0.6f, -0.1f, 0.0f, 1.0f), FloatLanes::of (0.2f, 0.4f, -1.0f, 0.0f)).store (lanes);
    EXPECT_EQ (lanes[1], half.gainOnMix (-0.1f, 0.4f));
    EXPECT_EQ (lanes[2], half.gainOnMix (0.0f, -1.0f));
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
