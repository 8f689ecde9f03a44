// Lists outside engine/ and core/ that follow engine/FxModuleList.h by position, checked when the tests build: the
// editor's page modules, written by tools/editor_layout.py from its PAGE_MODULES, one a module in module order.

#include "EditorLayout.generated.h"
#include "FxModuleId.h"

#include <iterator>

namespace
{
constexpr bool sameText (const char* a, const char* b)
{
    while (*a != '\0' && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b;
}

constexpr bool pageModuleIs (FxModuleId id, const char* name)
{
    const auto index = static_cast<std::size_t> (id);
    if (index >= std::size (EditorLayout::pageModules))
        return false;
    const char* module = EditorLayout::pageModules[index].module;
    return module != nullptr && sameText (module, name);
}

static_assert (std::size (EditorLayout::pageModules) == numFxModules,
               "EditorLayout::pageModules (PAGE_MODULES in tools/editor_layout.py) needs one row for each module of "
               "engine/FxModuleList.h");
#define KELVANE_CHECK_PAGE_MODULE(id, Type)                                                                            \
    static_assert (pageModuleIs (FxModuleId::id, #id),                                                                 \
                   "EditorLayout::pageModules (PAGE_MODULES in tools/editor_layout.py) does not have the module " #id  \
                   " of engine/FxModuleList.h in its place");
KELVANE_FX_MODULES (KELVANE_CHECK_PAGE_MODULE, KELVANE_CHECK_PAGE_MODULE)
#undef KELVANE_CHECK_PAGE_MODULE
} // namespace
