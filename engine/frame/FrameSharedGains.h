#pragma once

#include "frame/RampedFrameGains.h"

/** RampedFrameGains for a module whose channels of one sample frame share the frame's values: the first call of a
    frame (channel 0, or any call at other positions) computes them, the other channels of the frame reuse them. */
class FrameSharedGains
{
public:
    /** The frame's values for `channel` at `at`. */
    forcedinline FrameValues valuesAt (const FxModuleFrame& frame, int channel, const FramePositions& at) noexcept
    {
        newFrame = channel <= 0 || !(at == positions);
        if (newFrame)
        {
            values = gains.valuesAt (frame, at);
            positions = at;
        }
        return values;
    }

    /** The values of a frame inside a run of frames, not kept as the last frame's: the run keeps its last frame's
        with keepFrameAt. */
    forcedinline FrameValues valuesAt (const FxModuleFrame& frame, const FramePositions& at) noexcept
    {
        return gains.valuesAt (frame, at);
    }

    /** Keeps the values of the frame at `at`, the last of a run, whose values the run took: its channel 1 takes them,
        and startedFrame() is true. A second look at the same positions leaves the ramps as they are. */
    void keepFrameAt (const FxModuleFrame& frame, const FramePositions& at) noexcept
    {
        values = gains.valuesAt (frame, at);
        positions = at;
        newFrame = true;
    }

    /** True when the last call computed the values afresh (a module sweeps its own controls again then). */
    bool startedFrame() const noexcept { return newFrame; }

    /** Forgets the ramps' anchors and the last frame. */
    void reset() noexcept
    {
        gains.reset();
        positions = {-1, -1, -1, -1};
        newFrame = true;
    }

private:
    RampedFrameGains gains;
    FrameValues values{0.0f, 0, 0, 0.0f, 1.0f, 1.0f};
    FramePositions positions{-1, -1, -1, -1};
    bool newFrame = true;
};
