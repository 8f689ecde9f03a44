#pragma once

#include "GainRule.h"

#include <limits>

/** decibelsToGain that skips the power function while the value repeats (a held control, or channel 1 of a
    frame whose channel 0 asked for the same value). */
class CachedDecibelGain
{
public:
    /** Linear gain of `dB`, by the decibel rule. */
    float operator() (float dB) noexcept
    {
        if (dB != lastDb)
        {
            lastDb = dB;
            gain = decibelsToGain (dB);
        }
        return gain;
    }

private:
    float lastDb = std::numeric_limits<float>::quiet_NaN();
    float gain = 0.0f;
};
