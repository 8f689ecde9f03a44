#pragma once

#include "frame/ChainBlock.h"

#include <juce_core/juce_core.h>

/** True when the block holds both channels of its frames, channel 0 and channel 1 and no other: a module may then run
    each frame's two channels together. Any other block (one channel of a per-sample chain, a mono block) goes
    sample by sample. */
inline bool holdsStereoFrames (const ChainBlock& block) noexcept
{
    return block.firstChannel == 0 && block.numChannels == 2;
}

/** True when the block holds whole frames, mono or stereo: channel 0 and any channel 1. A module that runs a frame's
    channels together in either case takes such a block; any other goes sample by sample. */
inline bool holdsWholeFrames (const ChainBlock& block) noexcept
{
    return block.firstChannel == 0 && (block.numChannels == 1 || block.numChannels == 2);
}

/** Runs `(module.*perFrame) (left, right, positions, extra...)` over a block that holdsStereoFrames, frame by frame:
    the frame's two samples, written in place, and its positions. Pass a forcedinline member to have the frame's work
    inlined into this loop; a lambda handed a loop may be left out of line, a call per frame. */
template <auto perFrame, typename Module, typename... Extra>
forcedinline void forEachStereoFrame (Module& module, const ChainBlock& block, Extra&&... extra) noexcept
{
    float* const left = block.channels[0];
    float* const right = block.channels[1];
    for (int i = 0; i < block.numSamples; ++i)
        (module.*perFrame) (left[i], right[i], block.positionsAt (i), extra...);
}
