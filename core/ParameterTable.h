#pragma once

#include "ParameterTable.generated.inc"

#include <juce_core/juce_core.h>

#include <array>

/** How a parameter is exposed to the host. */
enum class ParamKind
{
    integer,
    toggle,
    followChoice,
    linear,
    logarithmic
};

/** One host parameter: id, display name, range, step and default. */
struct ParameterInfo
{
    const char* id;
    const char* name;
    ParamKind kind;
    float min;
    float max;
    float step;         // 0 for logarithmic ranges, which only clamp
    float defaultValue; // toggles: 1 for true
    int module;         // FxModuleId as int, -1 for the global parameters
    int twinOf;         // for a `...Range` twin the index of its control, else -1
};

/** Number of host parameters: one a row of the table tools/gen_parameter_table.py writes. */
#define KELVANE_PARAMETER_COUNT(...) +1
constexpr int numParameters = 0 KELVANE_PARAMETER_ROWS (KELVANE_PARAMETER_COUNT);
#undef KELVANE_PARAMETER_COUNT

/** Host index of every parameter, named after its id. */
namespace ParamIndex
{
enum : int
{
#define KELVANE_PARAMETER_INDEX(id, ...) id,
    KELVANE_PARAMETER_ROWS (KELVANE_PARAMETER_INDEX)
#undef KELVANE_PARAMETER_INDEX
};
} // namespace ParamIndex

/** Every parameter in host order. */
extern const std::array<ParameterInfo, numParameters> parameterTable;

/** Host index of the parameter with this id, or -1 when no parameter has it; never allocates. */
int findParameterIndex (const juce::String& id);

/** Id and display name of every parameter as strings that live as long as the module. */
struct ParameterIdStrings
{
    /** The parameter's id. */
    static const juce::String& id (int index);
    /** The parameter's display name. */
    static const juce::String& name (int index);
};
