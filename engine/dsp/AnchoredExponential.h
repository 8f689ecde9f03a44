#pragma once

#include <cmath>
#include <limits>

/** e^x for an exponent that moves a little from one call to the next: std::exp only when x leaves the anchor's
    neighbourhood, otherwise the anchor's value times the series of e^(x - anchor). Within `reach` of the anchor the
    first term left out, d^5 / 120, is below 1e-17 relative, under the rounding of a double. */
class AnchoredExponential
{
public:
    /** Distance from the anchor beyond which a new anchor is computed exactly. */
    static constexpr double reach = 1.0e-3;

    /** e^x. */
    double operator() (double x) noexcept
    {
        if (!(std::abs (x - anchor) <= reach))
        {
            anchor = x;
            anchorValue = std::exp (x);
        }
        const double d = x - anchor;
        return anchorValue * (1.0 + d * (1.0 + d * (0.5 + d * (1.0 / 6.0 + d * (1.0 / 24.0)))));
    }

    /** Forgets the anchor, so that the next call computes one. */
    void reset() noexcept { anchor = std::numeric_limits<double>::infinity(); }

private:
    double anchor = std::numeric_limits<double>::infinity();
    double anchorValue = 1.0;
};
