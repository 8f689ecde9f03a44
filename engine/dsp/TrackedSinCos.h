#pragma once

#include <cmath>
#include <limits>

/**
    sin and cos of an angle that moves by small steps from one call to the next, as an oscillator's phase does.

    The pair is rotated in double by each step's exact size (the step between two float angles is exact in double)
    and computed afresh after a large step and every `anchorInterval` steps, so it stays within 1e-13 of the exact
    values: rounded to float it is the float nearest the exact sine and cosine of the float angle but for a rare
    last bit (under one in a million). A step of nearly a whole turn (a phase wrapped back into 0..2 pi) is the small
    step beside it.
*/
class TrackedSinCos
{
public:
    /** Moves to `angle` (radians); sine() and cosine() then hold its sine and cosine. */
    void moveTo (float angle) noexcept
    {
        constexpr double pi = 3.141592653589793;
        const double target = angle;
        if (target == angleNow && stepsLeft > 0)
            return; // the same angle again, as channel 1 asks for channel 0's
        double step = target - angleNow;
        if (step < -pi)
            step += 2.0 * pi;
        else if (step > pi)
            step -= 2.0 * pi;
        if (--stepsLeft < 0 || !(std::abs (step) <= 0.03))
        {
            anchor (target);
            return;
        }
        // Series to the seventh and sixth powers: below 1e-16 for steps up to 0.03.
        const double s2 = step * step;
        const double sinStep = step * (1.0 - s2 * (1.0 / 6.0 - s2 * (1.0 / 120.0 - s2 * (1.0 / 5040.0))));
        const double cosStep = 1.0 - s2 * (0.5 - s2 * (1.0 / 24.0 - s2 * (1.0 / 720.0)));
        const double s = sinNow * cosStep + cosNow * sinStep;
        cosNow = cosNow * cosStep - sinNow * sinStep;
        sinNow = s;
        angleNow = target;
    }

    /** Sine of the last angle. */
    double sine() const noexcept { return sinNow; }
    /** Cosine of the last angle. */
    double cosine() const noexcept { return cosNow; }

    /** Makes the next call compute its values afresh. */
    void reset() noexcept { stepsLeft = 0; }

    /** Most rotations between two exact computations. */
    static constexpr int anchorInterval = 1024;

private:
    void anchor (double target) noexcept
    {
        sinNow = std::sin (target);
        cosNow = std::cos (target);
        angleNow = target;
        stepsLeft = anchorInterval;
    }

    double sinNow = 0.0;
    double cosNow = 1.0;
    double angleNow = 0.0;
    int stepsLeft = 0;
};
