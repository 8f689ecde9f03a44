/*
 * Holds one instance of every effect module as a named member, declared from KELVANE_FX_MODULES so
 * the members follow the chain order of FxModuleList.h. visit turns a runtime FxModuleId into a
 * call on the matching member.
 */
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
#define KELVANE_FX_MODULE_MEMBER(id, Type) Type id;
    /* CHAIN and BLOCK entries expand the same way, so the limiter is a member like the chain
       modules. */
    KELVANE_FX_MODULES (KELVANE_FX_MODULE_MEMBER, KELVANE_FX_MODULE_MEMBER)
#undef KELVANE_FX_MODULE_MEMBER

    /** Calls fn (module) for the module with this id. */
    template <typename Fn> void visit (FxModuleId id, Fn&& fn)
    {
        /* Each case passes fn a reference to a different concrete module type, so fn has to accept
           every one of them, as a generic lambda does. */
        switch (id)
        {
#define KELVANE_FX_MODULE_CASE(id, Type)                                                                               \
    case FxModuleId::id:                                                                                               \
        fn (id);                                                                                                       \
        break;
            KELVANE_FX_MODULES (KELVANE_FX_MODULE_CASE, KELVANE_FX_MODULE_CASE)
#undef KELVANE_FX_MODULE_CASE
            case FxModuleId::count:
                /* For count, or any value that matches no case, fn is never called. */
                break;
        }
    }
};
