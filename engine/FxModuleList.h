#pragma once

/*
    Every effect module, in chain order, once: CHAIN (id, Type) for the modules the chain runs sample by sample over
    each block, BLOCK (id, Type) for the limiter, which runs over the whole block after them. `id` names the
    module's FxModuleId, its FxModuleSet member and its rows in EngineSetterList.h; `Type` is its class, whose header
    FxModuleSet.h includes. The order is the parameters', the pages' and the activity flags' as well.
*/

#define KELVANE_FX_MODULES(CHAIN, BLOCK)                                                                               \
    CHAIN (gate, GateModule)                                                                                           \
    CHAIN (sidechain, SidechainModule)                                                                                 \
    CHAIN (fade, FadeModule)                                                                                           \
    CHAIN (lopass, LopassModule)                                                                                       \
    CHAIN (hipass, HipassModule)                                                                                       \
    CHAIN (telephone, TelephoneModule)                                                                                 \
    CHAIN (saturation, SaturationModule)                                                                               \
    CHAIN (distortion, DistortionModule)                                                                               \
    CHAIN (exciter, ExciterModule)                                                                                     \
    CHAIN (bitcrusher, BitcrusherModule)                                                                               \
    CHAIN (lofi, LofiModule)                                                                                           \
    CHAIN (vinyl, VinylModule)                                                                                         \
    CHAIN (vibrato, VibratoModule)                                                                                     \
    CHAIN (tremolo, TremoloModule)                                                                                     \
    CHAIN (tapesim, TapesimModule)                                                                                     \
    CHAIN (chorus, ChorusModule)                                                                                       \
    CHAIN (flanger, FlangerModule)                                                                                     \
    CHAIN (phaser, PhaserModule)                                                                                       \
    CHAIN (deesser, DeesserModule)                                                                                     \
    CHAIN (delay, DelayModule)                                                                                         \
    CHAIN (reverb, ReverbModule)                                                                                       \
    CHAIN (spread, SpreadModule)                                                                                       \
    CHAIN (compressor, CompressorModule)                                                                               \
    BLOCK (limiter, LimiterModule)
