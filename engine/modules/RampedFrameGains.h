#pragma once

#include "DecibelRamp.h"
#include "FxModuleFrame.h"

/** The frame's values for one sample: progress, input-gained sample, mix and output gain. */
struct FrameSample
{
    float t;    // progress 0..1 of the slice or cycle
    float xi;   // the input times the swept input gain
    float m;    // the swept mix in percent
    float gOut; // the swept output gain
};

/** The frame's per-sample values with both swept gains on DecibelRamps (one multiplication a sample each). */
class RampedFrameGains
{
public:
    /** The frame's values for input `x` at the given positions. */
    forcedinline FrameSample at (const FxModuleFrame& frame, float x, int stutterPos, int stutterLength, int refreshPos,
                                 int refreshLength) noexcept
    {
        int pos = 0, length = 0;
        frame.sweepPosition (stutterPos, stutterLength, refreshPos, refreshLength, pos, length);
        const float t = frame.progress (stutterPos, stutterLength, refreshPos, refreshLength);
        return {t, x * input.gainAt (frame.inputGain.start(), frame.inputGain.end(), pos, length), frame.mix.sweep (t),
                output.gainAt (frame.outputGain.start(), frame.outputGain.end(), pos, length)};
    }

    /** Forgets both ramps' anchors. */
    void reset() noexcept
    {
        input.reset();
        output.reset();
    }

private:
    DecibelRamp input;
    DecibelRamp output;
};
