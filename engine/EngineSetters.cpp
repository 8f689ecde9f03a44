/*
 * Defines StutterEngine's parameter setters by expanding the KELVANE_ENGINE_SETTERS list once,
 * with one macro per row kind, and then writes the flanger-rate and phaser-order setters by hand.
 * Swept and single setters first call updateModuleActivation, which activates the module once its
 * watched parameters leave their defaults, and then store the value in the module's control.
 */
#include "StutterEngine.h"

// A swept control holds a start and an end, so each row yields two setters: set<Name> writes the
// start and set<Name>Range writes the end.
#define KELVANE_DEFINE_SWEPT(id, Name, module, control)                                                                \
    void StutterEngine::set##Name (float value)                                                                        \
    {                                                                                                                  \
        updateModuleActivation (FxModuleId::module);                                                                   \
        modules.module.control.setStart (value);                                                                       \
    }                                                                                                                  \
    void StutterEngine::set##Name##Range (float value)                                                                 \
    {                                                                                                                  \
        updateModuleActivation (FxModuleId::module);                                                                   \
        modules.module.control.setEnd (value);                                                                         \
    }
#define KELVANE_DEFINE_SINGLE(id, Name, module, control)                                                               \
    void StutterEngine::set##Name (float value)                                                                        \
    {                                                                                                                  \
        updateModuleActivation (FxModuleId::module);                                                                   \
        modules.module.control.set (value);                                                                            \
    }
// Unlike the other kinds, a follow setter stores the module's follow mode without calling
// updateModuleActivation.
#define KELVANE_DEFINE_FOLLOW(id, Name, module)                                                                        \
    void StutterEngine::set##Name (float value) { modules.module.frame.follow.set (value); }
// Custom rows expand to nothing here, so their setters must be defined by hand, as the ones below
// are.
#define KELVANE_SKIP_CUSTOM(id, Name, module)

KELVANE_ENGINE_SETTERS (KELVANE_DEFINE_SWEPT, KELVANE_DEFINE_SINGLE, KELVANE_DEFINE_FOLLOW, KELVANE_SKIP_CUSTOM)

#undef KELVANE_DEFINE_SWEPT
#undef KELVANE_DEFINE_SINGLE
#undef KELVANE_DEFINE_FOLLOW
#undef KELVANE_SKIP_CUSTOM

void StutterEngine::setFlangerRate (float value)
{
    updateModuleActivation (FxModuleId::flanger);
    modules.flanger.rate.setStart (value);
    // Unlike a macro-made swept setter, this one also calls updateRate after storing the value, so
    // the flanger picks up the new start.
    modules.flanger.updateRate();
}

void StutterEngine::setFlangerRateRange (float value)
{
    updateModuleActivation (FxModuleId::flanger);
    modules.flanger.rate.setEnd (value);
    modules.flanger.updateRate();
}

void StutterEngine::setPhaserOrder (float value)
{
    updateModuleActivation (FxModuleId::phaser);
    // The order goes through setOrder on the module itself rather than through a control's set.
    modules.phaser.setOrder (value);
}
