/*
 * Checks the lane forms of the fast math functions: two-lane `DoubleLanes` for `fastLn`,
 * `fastAsinh` and `fineDecibelsToGain`, and four-lane `FloatLanes` for `fastExp2`. The first test
 * holds the lanes to the standard library within a relative tolerance. The second requires each
 * lane's bits to match the one-value form on the same input. `onLanes` and `lanesOf` build the
 * lanes with `of`, run the function and store the lanes back in order.
 */
#include "dsp/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Both lanes of `f` at (a, b), each lane set to a different value so that a mix-up between them shows.
template <typename Function> std::pair<double, double> onLanes (Function f, double a, double b)
{
    double out[2];
    // `of (a, b)` puts a in the first lane and b in the second, so `out[0]` holds a's result.
    f (DoubleLanes::of (a, b)).store (out);
    return {out[0], out[1]};
}
} // namespace

TEST (FastMathLanes, LogarithmAsinhAndDecibelsFollowTheLibraryInBothLanes)
{
    // Across the magnitudes the tape's saturator and rider meet: mantissas either side of sqrt 2, tiny and huge.
    const double logArguments[] = {1.0e-300, 1.0e-5, 0.2317, 0.7071, 1.0, 1.4142, 1.4143, 3.0, 1234.5, 1.0e30};
    for (const double a : logArguments)
        for (const double b : {0.5, 7.0})
        {
            const auto [la, lb] = onLanes (fastLn<DoubleLanes>, a, b);
            // The tolerance is relative once |log a| exceeds 1; for a = 1e-300, log a is about
            // -690.8, giving about 6.9e-10.
            EXPECT_NEAR (la, std::log (a), 1.0e-12 * std::max (1.0, std::abs (std::log (a)))) << a;
            EXPECT_NEAR (lb, std::log (b), 1.0e-12 * std::max (1.0, std::abs (std::log (b)))) << b;
        }

    const double maxFloat = std::numeric_limits<float>::max();
    for (const double z : {0.0, 1.0e-9, -3.0e-4, 0.5, -0.9, 2.57, -40.0, 1.0e8, -maxFloat})
    {
        const auto [sa, sb] = onLanes (fastAsinh<DoubleLanes>, z, -z * 0.5);
        EXPECT_NEAR (sa, std::asinh (z), 1.0e-12 * std::max (1.0, std::abs (std::asinh (z)))) << z;
        EXPECT_NEAR (sb, std::asinh (-z * 0.5), 1.0e-12 * std::max (1.0, std::abs (std::asinh (z)))) << z;
    }

    // The decibel rule: 10^(dB / 20) above -100 dB, silence at and below it and for NaN.
    for (const double dB : {-99.99, -60.3, -23.7, -3.0, 0.0, 0.4, 6.02, 24.0, 120.0})
    {
        const auto [ga, gb] = onLanes (fineDecibelsToGain<DoubleLanes>, dB, -100.0);
        // Compared as a ratio, so the check is relative across gains from about 1e-5 at -99.99 dB
        // to 1e6 at 120 dB.
        EXPECT_NEAR (ga / std::pow (10.0, dB / 20.0), 1.0, 1.0e-8) << dB;
        // -100 dB lies on the threshold, so this lane must give silence.
        EXPECT_EQ (gb, 0.0);
    }
    const auto [below, notANumber] = onLanes (fineDecibelsToGain<DoubleLanes>, -250.0, std::nan (""));
    EXPECT_EQ (below, 0.0);
    EXPECT_EQ (notANumber, 0.0);
}

TEST (FastMathLanes, EveryLaneGivesTheOneValueFormsBits)
{
    const auto bitsOf = [] (auto v)
    {
        std::uint64_t b = 0;
        // Comparing bit patterns makes -0.0 differ from 0.0 and lets a NaN match a NaN, which
        // comparing the values could not do.
        std::memcpy (&b, &v, sizeof (v));
        return b;
    };
    std::vector<double> values{0.0,
                               -0.0,
                               1.0e-300,
                               0.5,
                               1.0,
                               1.4142135623730951,
                               1.4142135623730954,
                               2.0,
                               1.0e30,
                               std::numeric_limits<double>::infinity(),
                               std::nan ("")};
    // About 690 steps of 0.377 cross the -100 dB threshold and cover both signs.
    for (double v = -130.0; v < 130.0; v += 0.377)
        values.push_back (v);
    // Adjacent pairs fill the lanes, so every value but the two ends is met in both lanes.
    for (size_t i = 0; i + 1 < values.size(); ++i)
    {
        const double a = values[i], b = values[i + 1];
        const auto lanesOf = [a, b] (auto f)
        {
            double out[2];
            f (DoubleLanes::of (a, b)).store (out);
            return std::pair<double, double> (out[0], out[1]);
        };
        const auto expectLanes = [&] (const char* what, std::pair<double, double> lanes, double oneA, double oneB)
        {
            EXPECT_EQ (bitsOf (lanes.first), bitsOf (oneA)) << what << " of " << a;
            EXPECT_EQ (bitsOf (lanes.second), bitsOf (oneB)) << what << " of " << b;
        };
        expectLanes ("fineDecibelsToGain", lanesOf (fineDecibelsToGain<DoubleLanes>), fineDecibelsToGain (a),
                     fineDecibelsToGain (b));
        // Zero, negatives, infinity and NaN are left out of `fastLn`, which the first test checks
        // only on positive finite arguments.
        if (a >= 1.0e-300 && b >= 1.0e-300 && std::isfinite (a) && std::isfinite (b))
            expectLanes ("fastLn", lanesOf (fastLn<DoubleLanes>), fastLn (a), fastLn (b));
        if (std::isfinite (a) && std::isfinite (b))
            expectLanes ("fastAsinh", lanesOf (fastAsinh<DoubleLanes>), fastAsinh (a), fastAsinh (b));

        const float x[4] = {(float)a, (float)b, (float)(a * 0.25), (float)-b};
        float out[4];
        fastExp2 (FloatLanes::load (x)).store (out);
        // Each of the four lanes must match the one-value `fastExp2` of the same float bit for
        // bit.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (bitsOf (out[k]), bitsOf (fastExp2 (x[k]))) << "fastExp2 of " << x[k];
    }
}
