#pragma once

#include "dsp/TrackedSinCos.h"

#include <limits>

/** The sine of an oscillator's float phase, rounded to float: computed by a TrackedSinCos once per distinct phase,
    so a second channel (or the next frame) asking for the phase just computed gets the same value at once. */
class PhaseSine
{
public:
    /** sin (phase): the float nearest the exact sine of the float phase but for a rare last bit (under one in a
        million). */
    float at (float phase) noexcept
    {
        if (phase != phaseNow) // a NaN phaseNow (after reset) never matches
        {
            tracked.moveTo (phase);
            phaseNow = phase;
            sineNow = static_cast<float> (tracked.sine());
        }
        return sineNow;
    }

    /** Makes the next call compute its value afresh. */
    void reset() noexcept
    {
        tracked.reset();
        phaseNow = std::numeric_limits<float>::quiet_NaN();
    }

private:
    TrackedSinCos tracked;
    float phaseNow = std::numeric_limits<float>::quiet_NaN();
    float sineNow = 0.0f;
};
