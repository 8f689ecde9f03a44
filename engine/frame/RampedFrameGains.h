#pragma once

#include "dsp/DecibelRamp.h"
#include "frame/FrameValues.h"

/** A frame's values with both swept gains on DecibelRamps (one multiplication a frame each). A second call at the
    same positions (channel 1 of a frame) gives the same values and leaves the ramps as they were. */
class RampedFrameGains
{
public:
    /** The frame's values at `at`; both ramps step to its sweep position. */
    forcedinline FrameValues valuesAt (const FxModuleFrame& frame, const FramePositions& at) noexcept
    {
        FrameValues values = sweptValues (frame, at);
        takeGains (frame, values);
        return values;
    }

    /** Steps both ramps to the sweep position of `values` and sets its gains. A module that steps them only on
        frames whose mix is on calls it after its mix check: which frames step a ramp decides its bits. */
    forcedinline void takeGains (const FxModuleFrame& frame, FrameValues& values) noexcept
    {
        values.gIn = input.gainAt (frame.inputGain.start(), frame.inputGain.end(), values.pos, values.length);
        values.gOut = output.gainAt (frame.outputGain.start(), frame.outputGain.end(), values.pos, values.length);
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
