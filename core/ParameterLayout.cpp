/*
 * Builds the host parameter layout: two fixed integer parameters first, then one per
 * parameterTable row from ParamIndex::input on. The type of each comes from the row's kind. Every
 * parameter is a FiniteParameter, so a non-finite value falls back to its default. A float row
 * whose next row names it in twinOf is added together with that twin, and both share one range and
 * default. The twin row itself is skipped when the loop reaches it, so the pair stays adjacent in
 * host order.
 */
#include "ParameterLayout.h"

#include "FiniteParameter.h"
#include "ParameterTable.h"

#include <cmath>

using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

namespace
{
using IntParameter = FiniteParameter<juce::AudioParameterInt, int>;
using BoolParameter = FiniteParameter<juce::AudioParameterBool, bool>;
using ChoiceParameter = FiniteParameter<juce::AudioParameterChoice, int>;
using FloatParameter = FiniteParameter<juce::AudioParameterFloat, float>;

// Every parameter ID carries this same version hint.
constexpr int versionHint = 1;

juce::ParameterID parameterId (const juce::String& id) { return {id, versionHint}; }

void makePresetIndexParameter (Layout& layout, const juce::String& id, int min, int max, int defaultValue)
{
    layout.add (std::make_unique<IntParameter> (parameterId (id), "Current Preset Index", min, max, defaultValue));
}

void addPageNumParameter (Layout& layout)
{
    layout.add (std::make_unique<IntParameter> (parameterId (ParameterIdStrings::id (ParamIndex::pageNum)),
                                                ParameterIdStrings::name (ParamIndex::pageNum), 1, 8, 1));
}

void addBoolParameter (Layout& layout, const juce::String& id, const juce::String& name)
{
    // Every toggle starts on.
    layout.add (std::make_unique<BoolParameter> (parameterId (id), name, true));
}

void addChoiceParameter (Layout& layout, const juce::String& id, const juce::String& name)
{
    // Every follow choice offers the same three entries and starts at index 0, "Stutter".
    layout.add (std::make_unique<ChoiceParameter> (parameterId (id), name,
                                                   juce::StringArray{"Stutter", "Refresh", "Inactive"}, 0));
}

void addFloatParameter (Layout& layout, const juce::String& id, const juce::String& name,
                        juce::NormalisableRange<float> range, float defaultValue)
{
    layout.add (std::make_unique<FloatParameter> (parameterId (id), name, range, defaultValue));
}

void addFloatParameterWithRange (Layout& layout, const juce::String& id, const juce::String& name,
                                 const juce::String& twinId, const juce::String& twinName,
                                 juce::NormalisableRange<float> range, float defaultValue)
{
    addFloatParameter (layout, id, name, range, defaultValue);
    addFloatParameter (layout, twinId, twinName, range, defaultValue);
}

juce::NormalisableRange<float> rangeOf (const ParameterInfo& info)
{
    if (info.kind == ParamKind::logarithmic)
        return makeLogRange (info.min, info.max);
    // Linear rows snap to the table's step; logarithmic rows ignore it.
    return {info.min, info.max, info.step};
}

// A twin must be the very next row; the bound check keeps the last row from reading past the
// table.
bool hasTwin (int index) { return index + 1 < numParameters && parameterTable[(size_t)index + 1].twinOf == index; }
} // namespace

juce::NormalisableRange<float> makeLogRange (float min, float max)
{
    // Requires min > 0 and max > min for the logarithm. For example, makeLogRange (20, 20000)
    // gives c = ln 1000 ≈ 6.908, and x = 0.5 maps to 20·e^3.454 ≈ 632.5. The inverse lambda gives
    // back 0.5, and the third lambda only clamps, so values never snap.
    const auto c = std::log (max / min);
    return {min, max, [c] (float lo, float, float x) { return lo * std::exp (c * x); },
            [c] (float lo, float, float v) { return std::log (v / lo) / c; },
            [] (float lo, float hi, float v) { return juce::jlimit (lo, hi, v); }};
}

Layout createParameterLayout()
{
    Layout layout;
    // This integer spans -1..1000 and starts at -1.
    makePresetIndexParameter (layout, "currentPresetIndex", -1, 1000, -1);
    addPageNumParameter (layout);

    // Rows before ParamIndex::input are not built from the table.
    for (int index = ParamIndex::input; index < numParameters; ++index)
    {
        const auto& info = parameterTable[(size_t)index];
        const auto& id = ParameterIdStrings::id (index);
        const auto& name = ParameterIdStrings::name (index);

        switch (info.kind)
        {
            case ParamKind::toggle:
                addBoolParameter (layout, id, name);
                break;
            case ParamKind::followChoice:
                addChoiceParameter (layout, id, name);
                break;
            case ParamKind::integer:
                // The table is expected to hold no integer rows; in release builds such a row adds
                // no parameter.
                jassertfalse;
                break;
            case ParamKind::linear:
            case ParamKind::logarithmic:
                // The twin was already added, directly after its control, when its control's row
                // was handled.
                if (info.twinOf >= 0)
                    break; // added together with its control
                if (hasTwin (index))
                    addFloatParameterWithRange (layout, id, name, ParameterIdStrings::id (index + 1),
                                                ParameterIdStrings::name (index + 1), rangeOf (info),
                                                info.defaultValue);
                else
                    addFloatParameter (layout, id, name, rangeOf (info), info.defaultValue);
                break;
        }
    }
    return layout;
}
