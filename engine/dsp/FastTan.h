#pragma once

#include "FastTrig.h"

/** tan (x) for 0 <= x < pi / 2 (a bilinear design's pi f / rate), rounded to float from the double fastTan: what
    std::tan gives in float, at a fraction of its cost, for coefficients redesigned every sample. */
inline float fastTan (float x) noexcept { return static_cast<float> (fastTan (static_cast<double> (x))); }
