#pragma once

// The chain driver: every active per-sample module, in chain order, over the whole block.

#include "StutterEngine.h"

inline void StutterEngine::runEffectChain (std::uint32_t mask, const ChainBlock& block) noexcept
{
    auto& m = modules;
#define KELVANE_CHAIN_STEP(module)                                                                                     \
    if ((mask & bit (FxModuleId::module)) != 0)                                                                        \
        m.module.processBlock (block);

    KELVANE_CHAIN_STEP (gate)
    KELVANE_CHAIN_STEP (sidechain)
    KELVANE_CHAIN_STEP (fade)
    KELVANE_CHAIN_STEP (lopass)
    KELVANE_CHAIN_STEP (hipass)
    KELVANE_CHAIN_STEP (telephone)
    KELVANE_CHAIN_STEP (saturation)
    KELVANE_CHAIN_STEP (distortion)
    KELVANE_CHAIN_STEP (exciter)
    KELVANE_CHAIN_STEP (bitcrusher)
    KELVANE_CHAIN_STEP (lofi)
    KELVANE_CHAIN_STEP (vinyl)
    KELVANE_CHAIN_STEP (vibrato)
    KELVANE_CHAIN_STEP (tremolo)
    KELVANE_CHAIN_STEP (tapesim)
    KELVANE_CHAIN_STEP (chorus)
    KELVANE_CHAIN_STEP (flanger)
    KELVANE_CHAIN_STEP (phaser)
    KELVANE_CHAIN_STEP (deesser)
    KELVANE_CHAIN_STEP (delay)
    KELVANE_CHAIN_STEP (reverb)
    KELVANE_CHAIN_STEP (spread)
    KELVANE_CHAIN_STEP (compressor)
#undef KELVANE_CHAIN_STEP
}
