#pragma once

// The chain driver: every active per-sample module, in chain order, over the whole block.

#include "StutterEngine.h"

inline void StutterEngine::runEffectChain (std::uint32_t mask, const ChainBlock& block) noexcept
{
    auto& m = modules;
#define KELVANE_CHAIN_STEP(module, Type)                                                                               \
    if ((mask & bit (FxModuleId::module)) != 0)                                                                        \
        m.module.processBlock (block);

#define KELVANE_BLOCK_STEP(module, Type)
    KELVANE_FX_MODULES (KELVANE_CHAIN_STEP, KELVANE_BLOCK_STEP)
#undef KELVANE_BLOCK_STEP
#undef KELVANE_CHAIN_STEP
}
