#include "FastMath.h"
#include "GainRule.h"

#include <gtest/gtest.h>

#include <cmath>

// The approximations used per sample must stay within -100 dB (1e-5) of the exact formula on a full-scale
// signal, including the +24 dB the module gains allow.

TEST (FastMath, DecibelGainStaysWithinMinus100DecibelsOfTheExactRule)
{
    double worstRelative = 0.0;
    for (int step = 0; step <= 124000; ++step)
    {
        const float dB = -99.999f + 0.001f * (float) step;
        const double exact = std::pow (10.0, (double) dB / 20.0);
        const double fast = fastDecibelsToGain (dB);
        ASSERT_LE (std::abs (fast - exact), 1.0e-5) << dB << " dB";
        worstRelative = std::max (worstRelative, std::abs (fast - exact) / exact);
    }
    // Relative accuracy is what makes the bound hold at +24 dB: 15.85 times the error of unity gain.
    EXPECT_LT (worstRelative, 3.0e-7);
}

TEST (FastMath, DecibelGainKeepsTheSilenceFloorAndTheExactRuleAtWholeOctaves)
{
    EXPECT_EQ (fastDecibelsToGain (-100.0f), 0.0f);
    EXPECT_EQ (fastDecibelsToGain (-150.0f), 0.0f);
    EXPECT_EQ (fastDecibelsToGain (std::nanf ("")), 0.0f);
    EXPECT_EQ (fastExp2 (0.0f), 1.0f);
    EXPECT_EQ (fastExp2 (3.0f), 8.0f);
    EXPECT_EQ (fastExp2 (-2.0f), 0.25f);
    EXPECT_NEAR (fastDecibelsToGain (0.0f), decibelsToGain (0.0f), 1.0e-7f);
}

TEST (FastMath, WholePowerMatchesThePowerFunction)
{
    for (const int n : { 0, 1, 2, 3, 9, 16 })
        for (const float x : { 0.0f, 0.013f, 0.5f, 0.99f, 1.0f })
            EXPECT_NEAR (wholePower (x, n), std::pow (x, (float) n), 2.0e-7f) << x << "^" << n;
}
