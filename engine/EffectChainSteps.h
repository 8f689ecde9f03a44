#pragma once

// The per-sample chain, inline so that the block loop calls pass-through modules at no cost.

#include "StutterEngine.h"

inline float StutterEngine::runEffectChain (std::uint32_t mask, float x, int channel, int stutterPos, int stutterLen,
                                            int refreshPosition, int refreshLen, float bpm, bool playing,
                                            int sampleIndex) noexcept
{
    auto& m = modules;
    float v = x;
    const auto on = [mask] (FxModuleId id) { return (mask & bit (id)) != 0; };
#define KELVANE_CHAIN_STEP(module, ...)                                                                                \
    if (on (FxModuleId::module))                                                                                       \
        v = m.module.processSample (v, channel, stutterPos, stutterLen, refreshPosition, refreshLen, ##__VA_ARGS__);

    KELVANE_CHAIN_STEP (gate)
    if (on (FxModuleId::sidechain))
        v = m.sidechain.processSample (v, stutterPos, stutterLen, refreshPosition, refreshLen, playing, stutterLen,
                                       refreshLen);
    if (on (FxModuleId::fade))
        v = m.fade.processSample (v, stutterPos, stutterLen, refreshPosition, refreshLen);
    KELVANE_CHAIN_STEP (lopass)
    KELVANE_CHAIN_STEP (hipass)
    KELVANE_CHAIN_STEP (telephone)
    KELVANE_CHAIN_STEP (saturation)
    KELVANE_CHAIN_STEP (distortion)
    KELVANE_CHAIN_STEP (exciter)
    KELVANE_CHAIN_STEP (bitcrusher)
    KELVANE_CHAIN_STEP (lofi)
    KELVANE_CHAIN_STEP (vinyl, sampleIndex)
    KELVANE_CHAIN_STEP (vibrato)
    KELVANE_CHAIN_STEP (tremolo)
    KELVANE_CHAIN_STEP (tapesim)
    KELVANE_CHAIN_STEP (chorus)
    KELVANE_CHAIN_STEP (flanger)
    KELVANE_CHAIN_STEP (phaser)
    KELVANE_CHAIN_STEP (deesser)
    KELVANE_CHAIN_STEP (delay, bpm)
    KELVANE_CHAIN_STEP (reverb)
    KELVANE_CHAIN_STEP (spread)
    KELVANE_CHAIN_STEP (compressor)
#undef KELVANE_CHAIN_STEP
    return v;
}
