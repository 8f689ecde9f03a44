#pragma once

/** The 24 effect modules in chain order; the same order serves parameters, pages and activity flags. */
enum class FxModuleId : int
{
    gate,
    sidechain,
    fade,
    lopass,
    hipass,
    telephone,
    saturation,
    distortion,
    exciter,
    bitcrusher,
    lofi,
    vinyl,
    vibrato,
    tremolo,
    tapesim,
    chorus,
    flanger,
    phaser,
    deesser,
    delay,
    reverb,
    spread,
    compressor,
    limiter,
    count
};

/** Number of effect modules. */
constexpr int numFxModules = static_cast<int> (FxModuleId::count);
