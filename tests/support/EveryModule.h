#pragma once

#include "FxModuleId.h"
#include "OneRowPerModule.h"

// The modules of engine/FxModuleList.h, for tests that go over every one of them.

/** Every module in chain order. */
inline constexpr FxModuleId everyModule[] = {
#define KELVANE_EVERY_MODULE_ID(id, Type) FxModuleId::id,
    KELVANE_FX_MODULES (KELVANE_EVERY_MODULE_ID, KELVANE_EVERY_MODULE_ID)
#undef KELVANE_EVERY_MODULE_ID
};
#define KELVANE_CHECK_EVERY_MODULE(id, Type) KELVANE_ONE_ROW_PER_MODULE (everyModule, id)
KELVANE_FX_MODULES (KELVANE_CHECK_EVERY_MODULE, KELVANE_CHECK_EVERY_MODULE)
#undef KELVANE_CHECK_EVERY_MODULE

/** The module's name in FxModuleList.h, for test messages. */
inline const char* moduleName (FxModuleId id)
{
    constexpr const char* names[] = {
#define KELVANE_EVERY_MODULE_NAME(id, Type) #id,
        KELVANE_FX_MODULES (KELVANE_EVERY_MODULE_NAME, KELVANE_EVERY_MODULE_NAME)
#undef KELVANE_EVERY_MODULE_NAME
    };
    const auto index = static_cast<int> (id);
    return index >= 0 && index < numFxModules ? names[index] : "no module";
}
