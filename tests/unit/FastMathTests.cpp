#include "dsp/DecibelRamp.h"
#include "dsp/FastMath.h"
#include "dsp/FastTanh.h"
#include "dsp/FastTrig.h"
#include "dsp/GainRule.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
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

TEST (FastMath, EachApproximationHoldsItsStatedBoundOverItsWholeStatedRange)
{
    // Each function's comment states a bound and the range it holds over; here each is swept densely over that range
    // (logarithmically where it spans decades, both signs for the odd functions) against the library in double.
    // `belowOne` bounds are absolute where the exact value lies within +-1 and relative beyond.
    enum Measure
    {
        absolute,
        relative,
        belowOne
    };
    struct Case
    {
        const char* name;
        double (*fast) (double);
        double (*exact) (double);
        double low, high;
        bool logarithmic, bothSigns;
        Measure measure;
        double bound;
    };
    constexpr double nearPole = 1.5707963267948966 - 0.001;
    const Case cases[] = {
        {"fastExp2", [] (double x) { return (double)fastExp2 ((float)x); },
         [] (double x) { return std::exp2 ((double)(float)x); }, -126.0, 127.0, false, false, relative, 3.0e-7},
        {"fastDecibelsToGain", [] (double dB) { return (double)fastDecibelsToGain ((float)dB); },
         [] (double dB) { return std::pow (10.0, (double)(float)dB / 20.0); }, -99.999, 700.0, false, false, relative,
         3.0e-7},
        {"fineDecibelsToGain", [] (double dB) { return fineDecibelsToGain (dB); },
         [] (double dB) { return std::pow (10.0, dB / 20.0); }, -99.999, 700.0, false, false, relative, 1.0e-8},
        {"fastLn", [] (double x) { return fastLn (x); }, [] (double x) { return std::log (x); }, 1.0e-300,
         std::numeric_limits<double>::max(), true, false, belowOne, 5.0e-13},
        {"fastAsinh", [] (double z) { return fastAsinh (z); }, [] (double z) { return std::asinh (z); }, 1.0e-30,
         1.0e150, true, true, belowOne, 5.0e-13},
        {"fastTan", [] (double x) { return fastTan (x); }, [] (double x) { return std::tan (x); }, 1.0e-9, nearPole,
         true, true, relative, 3.0e-13},
        {"fastAtan", [] (double x) { return (double)fastAtan ((float)x); },
         [] (double x) { return std::atan ((double)(float)x); }, 1.0e-38, std::numeric_limits<float>::max(), true, true,
         absolute, 2.0e-7},
        {"fastTanh", [] (double x) { return (double)fastTanh ((float)x); },
         [] (double x) { return std::tanh ((double)(float)x); }, 1.0e-30, 1.0e4, true, true, absolute, 3.0e-7},
        {"fastTanh near 0", [] (double x) { return (double)fastTanh ((float)x); },
         [] (double x) { return std::tanh ((double)(float)x); }, 1.0e-30, 0.1249, true, true, relative, 2.0e-7},
    };
    constexpr int points = 200000;
    for (const auto& c : cases)
    {
        double worst = 0.0, worstAt = 0.0;
        for (int i = 0; i <= points; ++i)
        {
            const double share = (double)i / points;
            const double x =
                c.logarithmic
                    ? std::min (std::exp (std::log (c.low) + (std::log (c.high) - std::log (c.low)) * share), c.high)
                    : c.low + (c.high - c.low) * share;
            for (const double v : {x, -x})
            {
                const double exact = c.exact (v);
                const double scale = c.measure == absolute   ? 1.0
                                     : c.measure == relative ? std::abs (exact)
                                                             : std::max (1.0, std::abs (exact));
                const double error = std::abs (c.fast (v) - exact) / scale;
                if (!(error <= worst))
                {
                    worst = error;
                    worstAt = v;
                }
                if (!c.bothSigns)
                    break;
            }
        }
        EXPECT_LT (worst, c.bound) << c.name << " at " << worstAt;
    }

    // From |x| = 9 on the tanh is +-1 itself.
    for (float x = 9.0f; x < 1.0e4f; x *= 1.0001f)
    {
        ASSERT_EQ (fastTanh (x), 1.0f) << x;
        ASSERT_EQ (fastTanh (-x), -1.0f) << x;
    }
}
