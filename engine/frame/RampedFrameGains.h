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

    /** valuesAt for one channel of the frame: every channel gets the same values. */
    forcedinline FrameValues valuesAt (const FxModuleFrame& frame, int, const FramePositions& at) noexcept
    {
        return valuesAt (frame, at);
    }

    /** The frame's values at `at` for a module whose ramps step only on frames whose mix is on (which frames step a
        ramp decides its bits): false, the ramps left alone and the gains 1, when the mix is off. */
    forcedinline bool valuesWhereMixOn (const FxModuleFrame& frame, const FramePositions& at,
                                        FrameValues& values) noexcept
    {
        values = sweptValues (frame, at);
        if (values.mixOff())
            return false;
        takeGains (frame, values);
        return true;
    }

    /** Nothing to keep after a run of frames: the ramps alone carry its last frame into the next call. */
    forcedinline void keepFrameAt (const FxModuleFrame&, const FramePositions&) noexcept {}

    /** Forgets both ramps' anchors. */
    void reset() noexcept
    {
        input.reset();
        output.reset();
    }

private:
    // Steps both ramps to the sweep position of `values` and sets its gains.
    forcedinline void takeGains (const FxModuleFrame& frame, FrameValues& values) noexcept
    {
        values.gIn = input.gainAt (frame.inputGain.start(), frame.inputGain.end(), values.pos, values.length);
        values.gOut = output.gainAt (frame.outputGain.start(), frame.outputGain.end(), values.pos, values.length);
    }

    DecibelRamp input;
    DecibelRamp output;
};
