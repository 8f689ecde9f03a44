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

    /** Opens one sample of `channel` for a module whose output gain acts on the whole mix, as
        RampedFrameGains::openOnMix does. */
    forcedinline OpenedSample openOnMix (const FxModuleFrame& frame, int channel, float x, const FramePositions& at,
                                         bool ready = true) noexcept
    {
        if (frame.follow.isInactive())
            return OpenedSample::unchanged (x);
        return OpenedSample::gainedOnMix (valuesAt (frame, channel, at), x, ready);
    }

    /** The values of frames start .. start + count - 1 of `block` into `out`, each as its channel 0 takes them. */
    forcedinline void valuesOfRun (const FxModuleFrame& frame, const ChainBlock& block, int start, int count,
                                   FrameValues* out) noexcept
    {
        for (int k = 0; k < count; ++k)
            out[k] = valuesAt (frame, 0, block.positionsAt (start + k));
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
