#include "dsp/Lanes.h"

#include <gtest/gtest.h>

#include <array>

// The lane operations that move values between lanes and memory, each lane holding a different value so that a
// mix-up between lanes shows.

TEST (LanesLayout, LoadStoreReverseAndSumKeepEachLanesValue)
{
    const std::array<float, 5> floats{1.0f, 2.0f, 4.0f, 8.0f, 16.0f};
    std::array<float, 4> f{};
    lanes::store (lanes::reversed (lanes::load<FloatLanes> (floats.data() + 1)), f.data());
    EXPECT_EQ (f, (std::array<float, 4>{16.0f, 8.0f, 4.0f, 2.0f}));
    // The upper half onto the lower first: with 1e8 next to 1 the order of the additions shows in the result.
    EXPECT_EQ (lanes::sum (FloatLanes::of (1.0e8f, 1.0f, -1.0e8f, 1.0f)), (1.0e8f + -1.0e8f) + (1.0f + 1.0f));
    EXPECT_EQ (lanes::sum (3.0f), 3.0f);
    EXPECT_EQ (lanes::reversed (3.0f), 3.0f);
    EXPECT_EQ (lanes::load<float> (floats.data() + 2), 4.0f);

    const std::array<double, 3> doubles{1.0, 2.0, 4.0};
    std::array<double, 2> d{};
    lanes::store (lanes::reversed (lanes::load<DoubleLanes> (doubles.data() + 1)), d.data());
    EXPECT_EQ (d, (std::array<double, 2>{4.0, 2.0}));
    EXPECT_EQ (lanes::sum (DoubleLanes::of (1.0, 2.0)), 3.0);
    EXPECT_EQ (lanes::laneCount<FloatLanes> + lanes::laneCount<DoubleLanes> + lanes::laneCount<float>, 7);
}

TEST (LanesLayout, GatherPairsAndStereoHalvesTakeTheRightLanes)
{
    // Pairs (10 i, 10 i + 1), read at four different indices that cover the table's ends, so that a lane reading
    // another lane's index shows.
    std::array<float, 2 * 6> pairs{};
    for (size_t i = 0; i < 6; ++i)
    {
        pairs[2 * i] = 10.0f * (float)i;
        pairs[2 * i + 1] = 10.0f * (float)i + 1.0f;
    }
    const IntLanes index = IntLanes::of (5, 0, 3, 1);
    FloatLanes first, second;
    lanes::gatherPairs (pairs.data(), index, first, second);
    for (int k = 0; k < 4; ++k)
    {
        float one = 0.0f, two = 0.0f;
        lanes::gatherPairs (pairs.data(), index.lane (k), one, two);
        EXPECT_EQ (one, 10.0f * (float)index.lane (k));
        EXPECT_EQ (two, one + 1.0f);
        EXPECT_EQ (first.lane (k), one) << "lane " << k;
        EXPECT_EQ (second.lane (k), two) << "lane " << k;
    }

    const FloatLanes joined =
        FloatLanes::joinPairs (FloatLanes::of (1.0f, 2.0f, 3.0f, 4.0f), FloatLanes::pair (5.0f, 6.0f));
    std::array<float, 4> j{}, u{};
    joined.store (j.data());
    joined.upperHalf().store (u.data());
    EXPECT_EQ (j, (std::array<float, 4>{1.0f, 2.0f, 5.0f, 6.0f}));
    EXPECT_EQ (u, (std::array<float, 4>{5.0f, 6.0f, 5.0f, 6.0f}));
}
