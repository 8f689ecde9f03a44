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

    /** Opens one sample of a module whose output gain acts on the whole mix: x unchanged while the follow mode is
        Inactive (the ramps left alone); x through both gains while the mix is off or the module is not `ready`. */
    forcedinline OpenedSample openOnMix (const FxModuleFrame& frame, float x, const FramePositions& at,
                                         bool ready = true) noexcept
    {
        if (frame.follow.isInactive())
            return OpenedSample::unchanged (x);
        return OpenedSample::gainedOnMix (valuesAt (frame, at), x, ready);
    }

    /** Opens one sample of a module whose output gain acts on the wet part only: x unchanged while the follow mode is
        Inactive; x through the input gain alone while the mix is off. */
    forcedinline OpenedSample openOnWet (const FxModuleFrame& frame, float x, const FramePositions& at) noexcept
    {
        if (frame.follow.isInactive())
            return OpenedSample::unchanged (x);
        return OpenedSample::gainedOnWet (valuesAt (frame, at), x);
    }

    /** Opens one sample of a module whose ramps step only on frames whose mix is on: x unchanged while the follow
        mode is Inactive or the mix is off. */
    forcedinline OpenedSample openWhereMixOn (const FxModuleFrame& frame, float x, const FramePositions& at) noexcept
    {
        FrameValues values;
        if (frame.follow.isInactive() || !valuesWhereMixOn (frame, at, values))
            return OpenedSample::unchanged (x);
        return {true, x, x, x * values.gIn, values};
    }

    /** Opens a stereo frame of a module whose output gain acts on the whole mix, both samples in place: false with
        them through both gains when the mix is off; otherwise true with them times the input gain, and the frame's
        values in `values`. */
    forcedinline bool openPairOnMix (const FxModuleFrame& frame, float& left, float& right, const FramePositions& at,
                                     FrameValues& values) noexcept
    {
        values = valuesAt (frame, at);
        if (values.mixOff())
        {
            values.throughGains (left, right);
            return false;
        }
        values.throughInputGain (left, right);
        return true;
    }

    /** Opens a stereo frame of a module whose output gain acts on the wet part only: both samples times the input
        gain in place, the frame's values in `values`, and false when the mix is off. */
    forcedinline bool openPairOnWet (const FxModuleFrame& frame, float& left, float& right, const FramePositions& at,
                                     FrameValues& values) noexcept
    {
        values = valuesAt (frame, at);
        values.throughInputGain (left, right);
        return !values.mixOff();
    }

    /** Steps both ramps to the sweep position of `values` and sets its gains. */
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
