#pragma once

#include "RampedFrameGains.h"

/** RampedFrameGains for a module whose channels of one sample frame share the frame's values: the first call of a
    frame (channel 0, or any call at other positions) computes them, the other channels of the frame reuse them. */
class FrameSharedGains
{
public:
    /** The frame's values for input `x` of `channel` at the given positions. */
    forcedinline FrameSample at (const FxModuleFrame& frame, float x, int channel, int stutterPos, int stutterLength,
                                 int refreshPos, int refreshLength) noexcept
    {
        newFrame = channel <= 0 || stutterPos != positions[0] || stutterLength != positions[1] ||
                   refreshPos != positions[2] || refreshLength != positions[3];
        if (newFrame)
        {
            // At an input of 1 the input-gained sample is the input gain itself.
            values = gains.at (frame, 1.0f, stutterPos, stutterLength, refreshPos, refreshLength);
            positions[0] = stutterPos;
            positions[1] = stutterLength;
            positions[2] = refreshPos;
            positions[3] = refreshLength;
        }
        return {values.t, x * values.xi, values.m, values.gOut};
    }

    /** True when the last call computed the values afresh (a module sweeps its own controls again then). */
    bool startedFrame() const noexcept { return newFrame; }

    /** Forgets the ramps' anchors and the last frame. */
    void reset() noexcept
    {
        gains.reset();
        positions[0] = positions[1] = positions[2] = positions[3] = -1;
        newFrame = true;
    }

private:
    RampedFrameGains gains;
    FrameSample values{0.0f, 1.0f, 0.0f, 1.0f};
    int positions[4] = {-1, -1, -1, -1};
    bool newFrame = true;
};
