// A table keyed by module, checked as the watched parameters and the mix-0 rules are: with one row for every module
// of FxModuleList.h it builds (KELVANE_SHAPE 0); with a module left out, or one written twice, it must fail with the
// check's message, which names the table and the module.

#include "OneRowPerModule.h"

#ifndef KELVANE_SHAPE
#define KELVANE_SHAPE 0
#endif

namespace
{
struct Row
{
    FxModuleId module;
};

#define KELVANE_SHAPED_ROW(id, Type) Row{FxModuleId::id},
#if KELVANE_SHAPE == 1
// The block module, the limiter, left out.
#define KELVANE_SHAPED_BLOCK_ROW(id, Type)
#else
#define KELVANE_SHAPED_BLOCK_ROW KELVANE_SHAPED_ROW
#endif

constexpr Row shapedRows[] = {
    KELVANE_FX_MODULES (KELVANE_SHAPED_ROW, KELVANE_SHAPED_BLOCK_ROW)
#if KELVANE_SHAPE == 2
    // The gate a second time.
    Row{FxModuleId::gate},
#endif
};

#define KELVANE_CHECK_SHAPED_ROWS(id, Type) KELVANE_ONE_ROW_PER_MODULE (shapedRows, id)
KELVANE_FX_MODULES (KELVANE_CHECK_SHAPED_ROWS, KELVANE_CHECK_SHAPED_ROWS)
} // namespace
