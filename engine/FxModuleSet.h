#pragma once

#include "FxModuleId.h"
#include "modules/BitcrusherModule.h"
#include "modules/ChorusModule.h"
#include "modules/CompressorModule.h"
#include "modules/DeesserModule.h"
#include "modules/DelayModule.h"
#include "modules/DistortionModule.h"
#include "modules/ExciterModule.h"
#include "modules/FadeModule.h"
#include "modules/FlangerModule.h"
#include "modules/GateModule.h"
#include "modules/HipassModule.h"
#include "modules/LimiterModule.h"
#include "modules/LofiModule.h"
#include "modules/LopassModule.h"
#include "modules/PhaserModule.h"
#include "modules/ReverbModule.h"
#include "modules/SaturationModule.h"
#include "modules/SidechainModule.h"
#include "modules/SpreadModule.h"
#include "modules/TapesimModule.h"
#include "modules/TelephoneModule.h"
#include "modules/TremoloModule.h"
#include "modules/VibratoModule.h"
#include "modules/VinylModule.h"

/** The 24 effect modules by value, in chain order; each member is named after its FxModuleId. */
struct FxModuleSet
{
    GateModule gate;
    SidechainModule sidechain;
    FadeModule fade;
    LopassModule lopass;
    HipassModule hipass;
    TelephoneModule telephone;
    SaturationModule saturation;
    DistortionModule distortion;
    ExciterModule exciter;
    BitcrusherModule bitcrusher;
    LofiModule lofi;
    VinylModule vinyl;
    VibratoModule vibrato;
    TremoloModule tremolo;
    TapesimModule tapesim;
    ChorusModule chorus;
    FlangerModule flanger;
    PhaserModule phaser;
    DeesserModule deesser;
    DelayModule delay;
    ReverbModule reverb;
    SpreadModule spread;
    CompressorModule compressor;
    LimiterModule limiter;

    /** Calls fn (module) for the module with this id. */
    template <typename Fn> void visit (FxModuleId id, Fn&& fn)
    {
        switch (id)
        {
            case FxModuleId::gate:
                fn (gate);
                break;
            case FxModuleId::sidechain:
                fn (sidechain);
                break;
            case FxModuleId::fade:
                fn (fade);
                break;
            case FxModuleId::lopass:
                fn (lopass);
                break;
            case FxModuleId::hipass:
                fn (hipass);
                break;
            case FxModuleId::telephone:
                fn (telephone);
                break;
            case FxModuleId::saturation:
                fn (saturation);
                break;
            case FxModuleId::distortion:
                fn (distortion);
                break;
            case FxModuleId::exciter:
                fn (exciter);
                break;
            case FxModuleId::bitcrusher:
                fn (bitcrusher);
                break;
            case FxModuleId::lofi:
                fn (lofi);
                break;
            case FxModuleId::vinyl:
                fn (vinyl);
                break;
            case FxModuleId::vibrato:
                fn (vibrato);
                break;
            case FxModuleId::tremolo:
                fn (tremolo);
                break;
            case FxModuleId::tapesim:
                fn (tapesim);
                break;
            case FxModuleId::chorus:
                fn (chorus);
                break;
            case FxModuleId::flanger:
                fn (flanger);
                break;
            case FxModuleId::phaser:
                fn (phaser);
                break;
            case FxModuleId::deesser:
                fn (deesser);
                break;
            case FxModuleId::delay:
                fn (delay);
                break;
            case FxModuleId::reverb:
                fn (reverb);
                break;
            case FxModuleId::spread:
                fn (spread);
                break;
            case FxModuleId::compressor:
                fn (compressor);
                break;
            case FxModuleId::limiter:
                fn (limiter);
                break;
            case FxModuleId::count:
                break;
        }
    }
};
