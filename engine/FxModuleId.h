#pragma once

#include "FxModuleList.h"

/** The 24 effect modules in chain order; the same order serves parameters, pages and activity flags. */
enum class FxModuleId : int
{
#define KELVANE_FX_MODULE_ID(id, Type) id,
    KELVANE_FX_MODULES (KELVANE_FX_MODULE_ID, KELVANE_FX_MODULE_ID)
#undef KELVANE_FX_MODULE_ID
        count
};

/** Number of effect modules. */
constexpr int numFxModules = static_cast<int> (FxModuleId::count);
