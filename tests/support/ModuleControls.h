#pragma once

#include "frame/FxModuleFrame.h"

#include <cmath>

/** Sets both ends of a start/end pair, so the control holds one value over the whole slice or cycle. */
inline void setConstant (SweptControl& control, float value)
{
    control.setStart (value);
    control.setEnd (value);
}

/** The gain of a swept decibel pair at a position, from the position in double: the float sweep's own rounding
    (a few parts in 10^7) is no part of the decibel rule. */
inline double exactGain (const SweptControl& pair, int pos, int length)
{
    const double t = std::abs (pair.end() - pair.start()) < 0.001f ? 0.0 : (double)pos / (double)length;
    return std::pow (10.0, (pair.start() + (pair.end() - pair.start()) * t) / 20.0);
}
