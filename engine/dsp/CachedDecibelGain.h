#pragma once

#include "dsp/FastMath.h"

#include <limits>

/** The decibel rule (fastDecibelsToGain) for a value that often repeats (a held control, or channel 1 of a
    frame whose channel 0 asked for the same value): a repeated value costs a comparison. */
class CachedDecibelGain
{
public:
    /** Linear gain of `dB`; -100 dB and below is silence. */
    float operator() (float dB) noexcept
    {
        if (dB != lastDb)
        {
            lastDb = dB;
            gain = fastDecibelsToGain (dB);
        }
        return gain;
    }

private:
    float lastDb = std::numeric_limits<float>::quiet_NaN();
    float gain = 0.0f;
};
