#pragma once

/** One factory preset: its display name and its embedded XML text. */
struct FactoryPresetRecord
{
    const char* name;    // "<number>-<title>", as in "1-Classic Eighths"
    const char* xmlText; // NUL-terminated UTF-8
    int xmlSize;         // bytes of xmlText before its terminator
};

/** Number of rows in the factory preset table. */
constexpr int numFactoryPresets = 261;

/** Row 0 of the factory preset table, built on first use (safely from any thread). */
const FactoryPresetRecord* getFactoryPresetTable();
