#pragma once

#include "DecibelRamp.h"
#include "FrameValues.h"

/** The frame's values for one sample: progress, input-gained sample, mix and output gain. */
struct FrameSample
{
    float t;    // progress 0..1 of the slice or cycle
    float xi;   // the input times the swept input gain
    float m;    // the swept mix in percent
    float gOut; // the swept output gain
};

/** The frame's values for both channels of a stereo frame. */
struct StereoFrameSample
{
    float t;       // progress 0..1 of the slice or cycle
    float xiLeft;  // the left input times the swept input gain
    float xiRight; // the right input times the swept input gain
    float m;       // the swept mix in percent
    float gOut;    // the swept output gain
};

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

    /** The frame's values for frame `i` of a block whose channels 0 and 1 are processed: what channel 0's and
        channel 1's calls of at() would give, the ramps stepped once. */
    forcedinline StereoFrameSample stereoAt (const FxModuleFrame& frame, const ChainBlock& block, int i) noexcept
    {
        const int sp = block.stutterPos[i], sl = block.stutterLength[i];
        const int rp = block.refreshPos[i], rl = block.refreshLength[i];
        const auto [t, xiLeft, m, gOut] = at (frame, block.channels[0][i], sp, sl, rp, rl);
        return {t, xiLeft, at (frame, block.channels[1][i], sp, sl, rp, rl).xi, m, gOut};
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
