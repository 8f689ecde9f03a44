#include "FactoryPresets.h"

#include "KelvaneData.h"

#include <array>

#include "FactoryPresetList.generated.inc"

const FactoryPresetRecord* getFactoryPresetTable()
{
    // A function-local static: the first caller fills it, concurrent callers wait for it.
    static const std::array<FactoryPresetRecord, numFactoryPresets> table{{
#define KELVANE_FACTORY_PRESET_ROW(name, resource) {name, KelvaneData::resource, KelvaneData::resource##Size},
        KELVANE_FACTORY_PRESETS (KELVANE_FACTORY_PRESET_ROW)
#undef KELVANE_FACTORY_PRESET_ROW
    }};
    return table.data();
}
