#pragma once

#include "frame/RampedFrameGains.h"

#include <algorithm>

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

    /** RampedFrameGains::runOnMix, the frame's values shared by its channels. */
    template <auto effect, typename Module, typename... Extra>
    forcedinline float runOnMix (Module& module, int channel, float x, const FramePositions& at,
                                 Extra&&... extra) noexcept
    {
        if (module.frame.follow.isInactive())
            return x;
        return runOnMixAt<effect> (module, valuesAt (module.frame, channel, at), channel, x, extra...);
    }

    /** Runs a block that holdsStereoFrames through `module` in runs of up to runLength frames: each run's frame
        values, as channel 0 of each frame takes them, then `(module.*run) (block, start, count, values)`. The last
        frame's values are kept for its channel 1. */
    template <int runLength, auto run, typename Module>
    void forEachRun (Module& module, const ChainBlock& block) noexcept
    {
        FrameValues runValues[runLength];
        for (int start = 0; start < block.numSamples; start += runLength)
        {
            const int count = std::min (runLength, block.numSamples - start);
            for (int k = 0; k < count; ++k)
                runValues[k] = gains.valuesAt (module.frame, block.positionsAt (start + k));
            values = runValues[count - 1];
            positions = block.positionsAt (start + count - 1);
            newFrame = true;
            (module.*run) (block, start, count, runValues);
        }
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
