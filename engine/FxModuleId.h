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

/** What a module's sweep follows, the value of its `...Follow` choice parameter. */
enum class FollowMode : int
{
    stutter = 0,
    refresh = 1,
    inactive = 2
};
