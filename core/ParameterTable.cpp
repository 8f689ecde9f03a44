/*
 * Expands the generated rows into the host-order parameter table. When the module loads, it also
 * copies every id and name into juce::String arrays and sorts an index permutation by id.
 * findParameterIndex binary-searches that permutation with strcmp on the raw UTF-8 text, so a
 * lookup never allocates. The id and name accessors return references into the same arrays.
 */
#include "ParameterTable.h"

#include <algorithm>
#include <cstring>

// Each row becomes one initializer, and #id stringises the first column, so every id is spelled
// exactly like its ParamIndex enumerator.
const std::array<ParameterInfo, numParameters> parameterTable { {
#define KELVANE_PARAMETER_INFO(id, name, kind, lo, hi, step, def, module, twinOf) \
    { #id, name, ParamKind::kind, lo, hi, step, def, module, twinOf },
    KELVANE_PARAMETER_ROWS (KELVANE_PARAMETER_INFO)
#undef KELVANE_PARAMETER_INFO
} };

namespace
{
struct IdStringTable
{
    IdStringTable()
    {
        for (int i = 0; i < numParameters; ++i)
        {
            ids[(size_t) i] = parameterTable[(size_t) i].id;
            names[(size_t) i] = parameterTable[(size_t) i].name;
            sortedById[(size_t) i] = i;
        }
        // This is the same strcmp order the search uses, which lower_bound requires.
        std::sort (sortedById.begin(), sortedById.end(), [] (int a, int b) {
            return std::strcmp (parameterTable[(size_t) a].id, parameterTable[(size_t) b].id) < 0;
        });
    }

    std::array<juce::String, numParameters> ids;
    std::array<juce::String, numParameters> names;
    std::array<int, numParameters> sortedById {}; // binary search without allocating
};

// Built when the module loads, so the strings exist before the first processor.
const IdStringTable idStrings;
} // namespace

int findParameterIndex (const juce::String& id)
{
    const char* text = id.toRawUTF8();
    const auto& sorted = idStrings.sortedById;
    const auto it = std::lower_bound (sorted.begin(), sorted.end(), text, [] (int index, const char* key) {
        return std::strcmp (parameterTable[(size_t) index].id, key) < 0;
    });
    // lower_bound stops at the first id not below the key, so only an exact match returns an
    // index; anything else gives -1.
    return it != sorted.end() && std::strcmp (parameterTable[(size_t) *it].id, text) == 0 ? *it : -1;
}

const juce::String& ParameterIdStrings::id (int index) { return idStrings.ids[(size_t) index]; }

const juce::String& ParameterIdStrings::name (int index) { return idStrings.names[(size_t) index]; }
