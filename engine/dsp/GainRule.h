#pragma once

#include <cmath>

/** Linear gain of a decibel value; anything at or below -100 dB is silence. */
inline float decibelsToGain (float dB) noexcept { return dB > -100.0f ? std::pow (10.0f, dB * 0.05f) : 0.0f; }
