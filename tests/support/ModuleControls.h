#pragma once

#include "frame/FxModuleFrame.h"

#include <cmath>

/** Sets both ends of a start/end pair, so the control holds one value over the whole slice or cycle. */
inline void setConstant (SweptControl& control, float value)
{
    control.setStart (value);
    control.setEnd (value);
}

/** Mix and volume pairs, an input gain pair and a held output gain, as the gain-cell tables set them. */
struct GainSweep
{
    float mix0, mix1, vol0, vol1, in0, in1, out;

    /** Sets the module's `frame` and `volume` to this sweep. */
    void applyTo (FxModuleFrame& frame, SweptControl& volume) const
    {
        frame.mix.setStart (mix0);
        frame.mix.setEnd (mix1);
        volume.setStart (vol0);
        volume.setEnd (vol1);
        frame.inputGain.setStart (in0);
        frame.inputGain.setEnd (in1);
        setConstant (frame.outputGain, out);
    }
};

/** The gain of a swept decibel pair at a position, from the position in double: the float sweep's own rounding
    (a few parts in 10^7) is no part of the decibel rule. */
inline double exactGain (const SweptControl& pair, int pos, int length)
{
    const double t = std::abs (pair.end() - pair.start()) < 0.001f ? 0.0 : (double)pos / (double)length;
    return std::pow (10.0, (pair.start() + (pair.end() - pair.start()) * t) / 20.0);
}
