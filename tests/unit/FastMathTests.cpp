#include "DecibelRamp.h"
#include "FastMath.h"
#include "FastTrig.h"
#include "GainRule.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>
#include <vector>

// The approximations used per sample must stay within -100 dB (1e-5) of the exact formula on a full-scale
// signal, including the +24 dB the module gains allow.

TEST (FastMath, DecibelGainStaysWithinMinus100DecibelsOfTheExactRule)
{
    double worstRelative = 0.0;
    for (int step = 0; step <= 124000; ++step)
    {
        const float dB = -99.999f + 0.001f * (float)step;
        const double exact = std::pow (10.0, (double)dB / 20.0);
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
    for (const int n : {0, 1, 2, 3, 9, 16})
        for (const float x : {0.0f, 0.013f, 0.5f, 0.99f, 1.0f})
            EXPECT_NEAR (wholePower (x, n), std::pow (x, (float)n), 2.0e-7f) << x << "^" << n;
}

TEST (FastMath, DecibelRampFollowsTheRuleAlongSweepsJumpsAndHeldValues)
{
    struct Case
    {
        float start, end;
        int length;
    };
    // Gains up to +24 dB on a full-scale signal, sweeps up and down, a held pair, one touching the floor.
    const Case cases[] = {
        {-24.0f, 24.0f, 24000}, {24.0f, -60.0f, 1000}, {3.0f, 3.0f, 5000}, {0.0f, -100.0f, 3000}, {-12.0f, 12.0f, 1}};
    for (const auto& c : cases)
    {
        DecibelRamp ramp;
        int pos = 0;
        for (int n = 0; n < 3 * c.length + 2000; ++n)
        {
            // Run on, repeat a position now and then (channel 1), and jump back as a new slice or cycle does.
            if (n % 997 == 0)
                pos = (pos * 7) % (c.length + 1);
            const double t = c.length >= 1 && c.start != c.end ? std::min ((double)pos / c.length, 1.0) : 0.0;
            const double dB = c.start + ((double)c.end - c.start) * t;
            const double expected = dB <= -100.0 ? 0.0 : std::pow (10.0, dB / 20.0);
            ASSERT_NEAR (ramp.gainAt (c.start, c.end, pos, c.length), expected, 1.0e-5)
                << c.start << ".." << c.end << " at " << pos << " of " << c.length;
            if (n % 5 != 0)
                pos = pos + 1 > c.length ? 0 : pos + 1;
        }
    }
}

TEST (FastMath, TanAndAtanFollowTheLibraryAcrossTheirRanges)
{
    // tan: relative error, on both sides of pi/4 (where the argument is folded) and out to 0.49 pi; beyond
    // pi/2 the library takes over.
    double worstTan = 0.0;
    for (int step = -4900; step <= 4900; ++step)
    {
        const double x = step * (juce::MathConstants<double>::pi / 10000.0);
        if (step != 0)
            worstTan = std::max (worstTan, std::abs (fastTan (x) / std::tan (x) - 1.0));
    }
    EXPECT_LT (worstTan, 3.0e-13);
    EXPECT_EQ (fastTan (0.0), 0.0);
    EXPECT_EQ (fastTan (2.0), std::tan (2.0));

    // atan: absolute error over every fold of the argument, and its limits.
    double worstAtan = 0.0;
    for (int step = -200000; step <= 200000; ++step)
    {
        const float x = (float)step * 0.0001f * std::abs ((float)step * 0.0001f); // -400..400, dense near 0
        worstAtan = std::max (worstAtan, std::abs ((double)fastAtan (x) - std::atan ((double)x)));
    }
    EXPECT_LT (worstAtan, 2.0e-7);
    for (const float x : {1.0e30f, std::numeric_limits<float>::infinity()})
    {
        EXPECT_NEAR (fastAtan (x), juce::MathConstants<float>::halfPi, 1.0e-7f);
        EXPECT_NEAR (fastAtan (-x), -juce::MathConstants<float>::halfPi, 1.0e-7f);
    }
}

TEST (FastMath, LogarithmAsinhAndSineOfTurnsFollowTheLibrary)
{
    // Across the magnitudes the tape's saturator and rider meet, and every quarter of the circle.
    for (const double x : {1.0e-300, 1.0e-5, 0.2317, 0.7071, 1.0, 1.4142, 1.4143, 3.0, 1234.5, 1.0e30})
        EXPECT_NEAR (fastLn (x), std::log (x), 1.0e-12 * std::max (1.0, std::abs (std::log (x)))) << x;
    for (const double z : {0.0, 1.0e-9, -3.0e-4, 0.5, -0.9, 2.57, -40.0, 1.0e8, -1.0e120})
        EXPECT_NEAR (fastAsinh (z), std::asinh (z), 1.0e-12 * std::max (1.0, std::abs (std::asinh (z)))) << z;
    EXPECT_TRUE (std::isnan (fastAsinh (std::nan (""))));
    // Over the whole range of turns, against sin and cos of the exact angle: the whole turns come off exactly in long
    // double, where 2 pi times the rest keeps more bits than a double holds.
    std::vector<double> turnsList;
    for (double turns = 0.0; turns < 1.5; turns += 0.0123)
        turnsList.push_back (turns);
    for (double turns = 1.5; turns <= 1048576.0; turns = turns * 1.37 + 0.0137)
        turnsList.push_back (turns);
    turnsList.push_back (1048576.0 - 0.3);
    for (const double turns : turnsList)
    {
        double s, c;
        sinCosOfTurns (turns, s, c);
        const long double angle = 6.283185307179586476925286766559L * ((long double)turns - std::floor (turns));
        EXPECT_NEAR (s, (double)std::sin (angle), 4.0e-15) << turns;
        EXPECT_NEAR (c, (double)std::cos (angle), 4.0e-15) << turns;
    }
}
