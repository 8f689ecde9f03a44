#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

/**
    The exciter's shaping stage: a second-order recursive filter whose coefficients follow the sample rate and two
    smoothed controls (the amount g and a second control c), then a faint bend: a thousandth of tanh (z^3) taken
    off and of tanh (z^4) added, odd and even harmonics.

    Everything runs in double: the coefficients are differences of terms up to R^2 apart in size.
*/
class ExciterCircuit
{
public:
    /** Computes the rate terms of the coefficients. */
    void prepare (double rate) noexcept
    {
        r = std::clamp (std::trunc (rate), 1.0, 192000.0);
        p1 = 1.1827552270915476e-9 * r;
        p2 = -6.506085981072829e-8 - 1.1702375735112014e-9 * r;
        p3 = 2.3655102876496414e-10 * r + 1.3225754713630522e-8;
        p4 = 2.3655102876496414e-10 * r - 1.3225754713630522e-8;
        p5 = 1.0602733482301119e-6 * r;
        p6 = p1 + 6.612877001543893e-8;
        p7 = p1 - 6.612877001543893e-8;
        p8 = 6.506085981072829e-8 - 1.1702375735112014e-9 * r;
        coefficientsG = coefficientsC = -1.0;
    }

    /** Clears the inner signal and both smoothed controls. */
    void reset() noexcept
    {
        g = c = s1 = s2 = 0.0;
        coefficientsG = coefficientsC = -1.0;
    }

    /** One sample of input `x` with amount `a` (0..1) and second control `k`. */
    double process (double x, double a, double k) noexcept { return process (x, a, k, *this); }

    /** As above, taking `twin`'s coefficients (a circuit prepared for the same rate) when they were made for the
        same smoothed controls, as the other channel of a frame is: the same values at half the cost. */
    forcedinline double process (double x, double a, double k, const ExciterCircuit& twin) noexcept
    {
        c = 0.9929999709129333 * c + 0.007000000216066837 * (1.0 - k);
        g = 0.9929999709129333 * g + 0.007000000216066837 * a;
        if (g != coefficientsG || c != coefficientsC)
        {
            if (twin.coefficientsG == g && twin.coefficientsC == c)
                copyCoefficients (twin);
            else
                updateCoefficients();
        }
        const double w = x - (back2 * s2 + back1 * s1) * inverseD;
        const double y = (forward1 * s1 + forward0 * w + forward2 * s2) * inverseD;
        s2 = s1;
        s1 = w;
        const double z = -y;
        const double z3 = z * z * z;
        return z + 0.001 * bendDifference (z3, z3 * z);
    }

private:
    // tanh (v4) - tanh (v3) by JUCE's Pade approximation, its argument held within +-4.97: each tanh within 1e-4,
    // which the bend's factor of a thousandth takes far below the output's -100 dB.
    static double bendDifference (double v3, double v4) noexcept
    {
        using Approximation = juce::dsp::FastMathApproximations;
        return Approximation::tanh (std::clamp (v4, -4.97, 4.97)) - Approximation::tanh (std::clamp (v3, -4.97, 4.97));
    }

    void copyCoefficients (const ExciterCircuit& twin) noexcept
    {
        coefficientsG = twin.coefficientsG;
        coefficientsC = twin.coefficientsC;
        inverseD = twin.inverseD;
        back1 = twin.back1;
        back2 = twin.back2;
        forward0 = twin.forward0;
        forward1 = twin.forward1;
        forward2 = twin.forward2;
    }

    // The recursion's coefficients for the current g and c; once both controls have settled they stay.
    void updateCoefficients() noexcept
    {
        coefficientsG = g;
        coefficientsC = c;
        const double r2 = r * r;
        inverseD = 1.0 / (((g * p2 + p6) * g + c * p3 + 7.885034847276984e-7) * r + 4.408584936754778e-5);
        back2 = ((g * p8 + p7) * g + c * p4 - 7.885034847276984e-7) * r + 4.408584936754778e-5;
        back1 = ((2.3404751470224028e-9 * g - 2.365510454183095e-9) * g - 4.731020575299283e-10 * c) * r2 +
                8.817169873509556e-5;
        const double t = ((5.126665343612778e-23 * g - 1.590410136920184e-9) * g - 3.180820329351519e-10 * c) * r2;
        forward0 = t - p5;
        forward1 = ((3.180820273840368e-9 - 1.0253330687225556e-22 * g) * g + 6.361640658703038e-10 * c) * r2;
        forward2 = t + p5;
    }

    double r = 44100.0;
    double p1 = 0.0, p2 = 0.0, p3 = 0.0, p4 = 0.0, p5 = 0.0, p6 = 0.0, p7 = 0.0, p8 = 0.0;
    double g = 0.0, c = 0.0;
    double s1 = 0.0, s2 = 0.0;
    double coefficientsG = -1.0, coefficientsC = -1.0;
    double inverseD = 0.0, back1 = 0.0, back2 = 0.0, forward0 = 0.0, forward1 = 0.0, forward2 = 0.0;
};
