#pragma once

/*
    Tables whose rows hold data of their own module (what its activation watches, what it gives at mix 0) are keyed
    by the module's FxModuleId rather than by position: a row left out or written twice then cannot pass for the
    next module's. Each such table, and a list of modules that must hold every one, is checked against
    FxModuleList.h right after it is defined,

        #define KELVANE_CHECK_ROWS(id, Type) KELVANE_ONE_ROW_PER_MODULE (watchedParameters, id)
        KELVANE_FX_MODULES (KELVANE_CHECK_ROWS, KELVANE_CHECK_ROWS)
        #undef KELVANE_CHECK_ROWS

    so the build stops on a module with no row, or more than one, with a message naming the table and the module.
*/

#include "FxModuleId.h"

#include <cstddef>

/** The module a row belongs to: its member `module`, or the row itself in a plain list of modules. */
template <typename Row> constexpr FxModuleId moduleOfRow (const Row& row) noexcept { return row.module; }
constexpr FxModuleId moduleOfRow (FxModuleId id) noexcept { return id; }

/** How many of `rows` belong to module `id`. */
template <typename Row, std::size_t n> constexpr int rowsOfModule (const Row (&rows)[n], FxModuleId id) noexcept
{
    int count = 0;
    for (const auto& row : rows)
        count += moduleOfRow (row) == id ? 1 : 0;
    return count;
}

#define KELVANE_ONE_ROW_PER_MODULE(rows, id)                                                                           \
    static_assert (rowsOfModule (rows, FxModuleId::id) >= 1,                                                           \
                   #rows " has no row for the module " #id " of engine/FxModuleList.h: add one");                      \
    static_assert (rowsOfModule (rows, FxModuleId::id) <= 1,                                                           \
                   #rows " has more than one row for the module " #id " of engine/FxModuleList.h");
