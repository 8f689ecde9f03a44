#include "dsp/FastTrig.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (FastTan, StaysWithinSinglePrecisionOfTanUpToNearThePole)
{
    // Every bilinear design asks for pi f / rate with f up to 0.49 of the rate; near the pole the reduction
    // through pi / 2 - x must keep x's own precision.
    double largest = 0.0;
    const float top = 0.49f * 3.14159265f;
    for (int i = 1; i <= 400000; ++i)
    {
        const float x = top * (float)i / 400000.0f;
        const double exact = std::tan ((double)x);
        largest = std::max (largest, std::abs ((double)fastTan (x) - exact) / exact);
    }
    EXPECT_LT (largest, 6.0e-8); // half a float step: correctly rounded
    EXPECT_EQ (fastTan (0.0f), 0.0f);
}
