#include "dsp/AnchoredExponential.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (AnchoredExponential, FollowsStdExpThroughRampsJumpsAndHeldValues)
{
    // Exponents as a swept smoothing coefficient meets them: slow ramps both ways, a value held, jumps back to the
    // start of a cycle, and steps landing just inside and just past the anchor's reach.
    std::vector<double> exponents;
    for (int i = 0; i < 20000; ++i)
        exponents.push_back (-0.03 * i / 20000.0);
    for (int i = 0; i < 20000; ++i)
        exponents.push_back (-0.03 + 0.029 * i / 20000.0);
    exponents.insert (exponents.end(), 100, -0.0004);
    for (const double x : {-0.0286, -0.0003, -0.0003 - 0.999e-3, -0.0003 - 1.001e-3, -0.0003, -2.0, -0.5, 0.0})
        exponents.push_back (x);
    AnchoredExponential exp;
    double largest = 0.0;
    for (const double x : exponents)
        largest = std::max (largest, std::abs (exp (x) / std::exp (x) - 1.0));
    EXPECT_LT (largest, 1.0e-14);

    exp (-1.0);
    exp.reset();
    EXPECT_EQ (exp (-1.0005), std::exp (-1.0005)) << "a reset computes the next value exactly";
}
