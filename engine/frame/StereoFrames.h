#pragma once

#include "frame/ChainBlock.h"

/** True when the block holds both channels of its frames, channel 0 and channel 1 and no other: a module may then run
    each frame's two channels together. Any other block (one channel of a per-sample chain, a mono block) goes
    sample by sample. */
inline bool holdsStereoFrames (const ChainBlock& block) noexcept
{
    return block.firstChannel == 0 && block.endChannel == 2;
}

/** True when the block holds whole frames, mono or stereo: channel 0 and any channel 1. A module that runs a frame's
    channels together in either case takes such a block; any other goes sample by sample. */
inline bool holdsWholeFrames (const ChainBlock& block) noexcept
{
    return block.firstChannel == 0 && (block.endChannel == 1 || block.endChannel == 2);
}
