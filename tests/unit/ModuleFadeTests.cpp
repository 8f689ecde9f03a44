#include "FadeModule.h"

#include "ModuleControls.h"

#include <gtest/gtest.h>

#include <cmath>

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
