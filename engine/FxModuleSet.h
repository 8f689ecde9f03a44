#pragma once

#include "BitcrusherModule.h"
#include "ChorusModule.h"
#include "CompressorModule.h"
#include "DeesserModule.h"
#include "DelayModule.h"
#include "DistortionModule.h"
#include "ExciterModule.h"
#include "FadeModule.h"
#include "FlangerModule.h"
#include "GateModule.h"
#include "HipassModule.h"
#include "LimiterModule.h"
#include "LofiModule.h"
#include "LopassModule.h"
#include "PhaserModule.h"
#include "ReverbModule.h"
#include "SaturationModule.h"
#include "SidechainModule.h"
#include "SpreadModule.h"
#include "TapesimModule.h"
#include "TelephoneModule.h"
#include "TremoloModule.h"
#include "VibratoModule.h"
#include "VinylModule.h"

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
