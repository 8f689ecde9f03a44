/*
 * Unit tests for the per-module frame helpers. moduleProgress chooses stutter or refresh progress
 * by follow mode and clamps it to 0..1. sweepValue moves from start to end and holds pairs that
 * are nearly equal. The controls clamp their input or skip NaN, while switches take NaN as off.
 * NotingModule sits on FrameRoads and records whether its effect ran and what input it saw, so
 * runRoad can show what each MixOffPass gives when the effect is skipped. The file ends with the
 * output-gain forms of FrameValues, checked one value at a time and across lanes, and with the
 * sine and cosine segment fades.
 */
#include "dsp/Lanes.h"
#include "frame/FrameRoadBodies.h"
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
    // Progress is position over length: stutter 300/1200 gives 0.25 and refresh 900/1000 gives
    // 0.9. A zero length gives 0, and positions outside the segment clamp to 0 or 1.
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
    // The value moves linearly from start to end: -30 + (-10 - -30) * 0.25 = -25.
    EXPECT_FLOAT_EQ (sweepValue (100.0f, 0.0f, 0.0f), 100.0f);
    EXPECT_FLOAT_EQ (sweepValue (100.0f, 0.0f, 0.5f), 50.0f);
    EXPECT_FLOAT_EQ (sweepValue (-30.0f, -10.0f, 0.25f), -25.0f);
    // Start and end differ by only 0.0009, so the start is held exactly even at full progress; a
    // difference of 0.002 reaches the end.
    EXPECT_EQ (sweepValue (5.0f, 5.0009f, 1.0f), 5.0f);
    EXPECT_FLOAT_EQ (sweepValue (5.0f, 5.002f, 1.0f), 5.002f);
}

TEST (EngineFrame, ControlsClampAndIgnoreNaNButSwitchesTakeItAsOff)
{
    // The cases below show ends clamped to -80..0, with infinities clamped like any other
    // out-of-range value.
    SweptControl control (-30.0f, -80.0f, 0.0f);
    const std::pair<float, float> cases[] = {
        {-200.0f, -80.0f}, {12.0f, 0.0f}, {-45.5f, -45.5f}, {INFINITY, 0.0f}, {-INFINITY, -80.0f}};
    for (const auto& [input, stored] : cases)
    {
        control.setEnd (input);
        EXPECT_EQ (control.end(), stored) << input;
    }
    control.setStart (-12.0f);
    // NaN is not stored, so the previous start stays.
    control.setStart (std::nanf (""));
    EXPECT_EQ (control.start(), -12.0f);

    FollowSetting follow;
    // The follow setting truncates toward zero and clamps to 0..2: 1.9 gives 1, -3 gives 0 and 7
    // gives 2.
    for (const auto& [input, stored] : {std::pair{1.9f, 1}, {-3.0f, 0}, {7.0f, 2}, {2.0f, 2}})
    {
        follow.set (input);
        EXPECT_EQ (follow.get(), stored) << input;
    }
    follow.set (std::nanf (""));
    // After a NaN the stored mode is still 2.
    EXPECT_EQ (follow.get(), 2);

    // A switch stores value > 0.5, as its parameter's setter does: NaN is not above 0.5 and switches it off.
    SwitchControl toggle;
    for (const auto& [input, stored] : {std::pair{0.51f, true}, {0.5f, false}, {1.0f, true}, {std::nanf (""), false}})
    {
        toggle.set (input);
        EXPECT_EQ (toggle.get(), stored) << input;
    }
}

namespace
{
// A module on the frame's roads whose effect notes that it ran and on what; with `Pass` for a frame whose mix is off.
template <MixOffPass pass> class NotingModule : public FrameRoads<NotingModule<pass>, pass>
{
public:
    FxModuleFrame frame{-24.0f, 24.0f};
    RampedFrameGains gains;
    bool ran = false;
    float xi = 0.0f;

private:
    // FrameRoads calls the private effect through this module type, so it needs friend access.
    friend FrameRoads<NotingModule, pass>;
    // Returns -1 so that a road which ran the effect can be told apart by its output; xi records
    // the input the effect received.
    float effect (const FrameSample& s, int) noexcept
    {
        ran = true;
        xi = s.xi;
        return -1.0f;
    }
};

struct RoadResult
{
    bool ran;
    float xi, y;
};

// Start and end are set equal for every control, so nothing sweeps and one processSample call
// shows the steady road: +6 dB in, -6 dB out.
template <MixOffPass pass> RoadResult runRoad (float follow, float mix, float x)
{
    NotingModule<pass> module;
    auto& frame = module.frame;
    frame.follow.set (follow);
    frame.mix.setStart (mix);
    frame.mix.setEnd (mix);
    frame.inputGain.setStart (6.0f);
    frame.inputGain.setEnd (6.0f);
    frame.outputGain.setStart (-6.0f);
    frame.outputGain.setEnd (-6.0f);
    const float y = module.processSample (x, 0, 100, 1000, 100, 1000);
    return {module.ran, module.xi, y};
}
} // namespace

// Each mix-off pass of the frame's roads with the follow mode Inactive, the mix just below and just above the edge
// of the mix-off pass: whether the effect runs, and what the road gives when it does not. Input gain +6 dB, output
// -6 dB.
TEST (EngineFrame, RoadsPassWhatTheirMixOffPassGivesWithoutTheEffect)
{
    struct Case
    {
        MixOffPass pass;
        float follow, mix;
        bool runs;
        float passed; // what the road gives without the effect
    };
    // The gains are +6 dB and -6 dB as linear factors, 10^(6/20) and 10^(-6/20).
    const float x = 0.3f, inputGain = 1.9952623f, outputGain = 0.50118723f;
    // Follow 2 (inactive) skips the effect on every pass except none, where the road passes x
    // unchanged. With follow 0, mix 0.0009 is below the edge and each pass gives its own gain
    // route, except none, which runs the effect. Mix 0.001 runs the effect on every pass.
    const Case cases[] = {
        {MixOffPass::throughGains, 2.0f, 100.0f, false, x},
        {MixOffPass::throughInputGain, 2.0f, 100.0f, false, x},
        {MixOffPass::unchanged, 2.0f, 100.0f, false, x},
        {MixOffPass::throughOutputGain, 2.0f, 100.0f, false, x},
        {MixOffPass::none, 2.0f, 100.0f, false, x},
        {MixOffPass::throughGains, 0.0f, 0.0009f, false, x * inputGain * outputGain},
        {MixOffPass::throughInputGain, 0.0f, 0.0009f, false, x * inputGain},
        {MixOffPass::unchanged, 0.0f, 0.0009f, false, x},
        {MixOffPass::throughOutputGain, 0.0f, 0.0009f, false, x * outputGain},
        {MixOffPass::none, 0.0f, 0.0009f, true, NAN},
        {MixOffPass::throughGains, 0.0f, 0.001f, true, NAN},
        {MixOffPass::throughInputGain, 0.0f, 0.001f, true, NAN},
        {MixOffPass::unchanged, 0.0f, 0.001f, true, NAN},
        {MixOffPass::throughOutputGain, 0.0f, 0.001f, true, NAN},
        {MixOffPass::none, 0.0f, 0.001f, true, NAN},
    };
    for (const auto& c : cases)
    {
        const auto r = [&]
        {
            // The pass is a template argument, so the runtime value from the case has to be mapped
            // onto one instantiation for each pass.
            switch (c.pass)
            {
                case MixOffPass::throughGains:
                    return runRoad<MixOffPass::throughGains> (c.follow, c.mix, x);
                case MixOffPass::throughInputGain:
                    return runRoad<MixOffPass::throughInputGain> (c.follow, c.mix, x);
                case MixOffPass::unchanged:
                    return runRoad<MixOffPass::unchanged> (c.follow, c.mix, x);
                case MixOffPass::throughOutputGain:
                    return runRoad<MixOffPass::throughOutputGain> (c.follow, c.mix, x);
                case MixOffPass::none:
                    break;
            }
            return runRoad<MixOffPass::none> (c.follow, c.mix, x);
        }();
        const auto name = ::testing::Message() << "pass " << (int)c.pass << " follow " << c.follow << " mix " << c.mix;
        EXPECT_EQ (r.ran, c.runs) << name;
        if (c.runs)
        {
            EXPECT_EQ (r.y, -1.0f) << name;
            // When the effect runs it sees the input after the input gain, and the road returns
            // its -1 exactly.
            EXPECT_FLOAT_EQ (r.xi, x * inputGain) << name;
        }
        else
        {
            EXPECT_NEAR (r.y, c.passed, 1.0e-6f) << name;
        }
    }
}

// The output forms at mix 50 % (and 150 %, which the held forms take as 100 %) with an output gain of 0.5.
TEST (EngineFrame, OutputFormsPutTheOutputGainOnTheMixOrOnTheWetPart)
{
    // Both values carry output gain 0.5; `half` has mix 50 % and `over` has mix 150 %.
    const FrameValues half{0.0f, 0, 0, 50.0f, 1.0f, 0.5f}, over{0.0f, 0, 0, 150.0f, 1.0f, 0.5f};
    const float dry = 0.6f, wet = 0.2f;
    // gainOnMix scales the whole blend: 0.5 * (0.6 + 0.5 * (0.2 - 0.6)) = 0.2. gainOnWet scales
    // only the wet part before blending: 0.6 + 0.5 * (0.1 - 0.6) = 0.35.
    EXPECT_FLOAT_EQ (half.gainOnMix (dry, wet), 0.5f * (0.6f + 0.5f * (0.2f - 0.6f)));
    EXPECT_FLOAT_EQ (half.gainOnWet (dry, wet), 0.6f + 0.5f * (0.5f * 0.2f - 0.6f));
    EXPECT_FLOAT_EQ (half.gainOnMixHeld (dry, wet), half.gainOnMix (dry, wet));
    EXPECT_FLOAT_EQ (half.gainOnWetHeld (dry, wet), half.gainOnWet (dry, wet));
    // The held forms cap mix at 100 %, so at 150 % only the wet part remains: 0.5 * 0.2 = 0.1.
    EXPECT_FLOAT_EQ (over.gainOnMixHeld (dry, wet), 0.5f * wet);
    EXPECT_FLOAT_EQ (over.gainOnWetHeld (dry, wet), 0.5f * wet);

    // Side by side, each lane as one value gives it.
    float lanes[4];
    half.gainOnMix (FloatLanes::of (0.6f, -0.1f, 0.0f, 1.0f), FloatLanes::of (0.2f, 0.4f, -1.0f, 0.0f)).store (lanes);
    // Lanes are compared exactly, so the four-lane form must round the same way as the scalar
    // form.
    EXPECT_EQ (lanes[1], half.gainOnMix (-0.1f, 0.4f));
    EXPECT_EQ (lanes[2], half.gainOnMix (0.0f, -1.0f));
}

TEST (EngineFades, QuarterSineInQuarterCosineOut)
{
    // A 720-sample fade inside an 18000-sample segment: position 0 gives sin 0 = 0, and gain 1
    // holds from 720 up to 17280.
    constexpr int fade = 720;
    EXPECT_EQ (applySegmentFade (fade, 1.0f, 0, 18000), 0.0f);
    EXPECT_FLOAT_EQ (applySegmentFade (fade, 1.0f, 360, 18000), std::sin (0.5f * 1.5707964f));
    EXPECT_EQ (applySegmentFade (fade, 1.0f, 720, 18000), 1.0f);
    EXPECT_EQ (applySegmentFade (fade, 1.0f, 17280, 18000), 1.0f);
    // The last sample is 719 samples into the fade-out, so cos(719/720 * pi/2) is small but above
    // zero.
    EXPECT_FLOAT_EQ (applySegmentFade (fade, 1.0f, 17999, 18000), std::cos (719.0f / 720.0f * 1.5707964f));
    EXPECT_GT (applySegmentFade (fade, 1.0f, 17999, 18000), 0.0f); // never silent inside the segment

    // A segment shorter than two fades: the fade-in wins over its first samples.
    EXPECT_FLOAT_EQ (applySegmentFade (fade, 1.0f, 600, 1000), std::sin (600.0f / 720.0f * 1.5707964f));
    // At position 800 the fade-out has run 800 - 280 = 520 samples.
    EXPECT_FLOAT_EQ (applySegmentFade (fade, 1.0f, 800, 1000), std::cos (520.0f / 720.0f * 1.5707964f));

    // Away from the end, fadeOutAtEnd returns the gain it was given, 0.7.
    EXPECT_EQ (fadeOutAtEnd (fade, 0.7f, 0, 18000), 0.7f);
    EXPECT_FLOAT_EQ (fadeOutAtEnd (fade, 1.0f, 17999, 18000), std::cos (719.0f / 720.0f * 1.5707964f));
}
