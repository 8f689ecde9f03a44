#include "StateRestore.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
const juce::Identifier paramType{"PARAM"}, idProperty{"id"}, valueProperty{"value"};
const juce::Identifier keptRootProperties[]{"presetName", "presetIndex"};

// A stored value a parameter can take: a non-finite one becomes the default, one beyond the range (even beyond
// float's, which JUCE's own conversion would overflow) is clamped here in double precision.
juce::var loadableValue (const juce::RangedAudioParameter& parameter, const juce::var& stored)
{
    const auto value = static_cast<double> (stored);
    const auto& range = parameter.getNormalisableRange();
    if (!std::isfinite (value))
        return parameter.convertFrom0to1 (parameter.getDefaultValue());
    if (!stored.isString() || value < range.start || value > range.end)
        return juce::jlimit (static_cast<double> (range.start), static_cast<double> (range.end), value);
    return stored;
}

// Only what a load understands, so that whatever is accepted saves as a state that loads again: the root with its
// preset properties, and each "PARAM" child with its id and value. Anything else (other children, attributes or
// element names that need not survive a save, such as ones no XML reader takes) is left behind.
juce::ValueTree loadableCopy (const juce::AudioProcessorValueTreeState& apvts, const juce::ValueTree& tree)
{
    juce::ValueTree copy (tree.getType());
    for (const auto& name : keptRootProperties)
        if (tree.hasProperty (name))
            copy.setProperty (name, tree.getProperty (name), nullptr);

    for (const auto& child : tree)
    {
        if (!child.hasType (paramType))
            continue;
        juce::ValueTree param (paramType);
        const auto id = child.getProperty (idProperty).toString();
        param.setProperty (idProperty, id, nullptr);
        if (child.hasProperty (valueProperty))
        {
            const auto& stored = child.getProperty (valueProperty);
            const auto* parameter = apvts.getParameter (id);
            param.setProperty (valueProperty, parameter != nullptr ? loadableValue (*parameter, stored) : stored,
                               nullptr);
        }
        copy.appendChild (param, nullptr);
    }
    return copy;
}
} // namespace

void replaceParameterState (juce::AudioProcessorValueTreeState& apvts, const juce::ValueTree& loaded)
{
    auto tree = loadableCopy (apvts, loaded);

    std::set<juce::String> present;
    for (const auto& child : tree)
        present.insert (child.getProperty (idProperty).toString());

    juce::StringArray missing;
    for (auto* parameter : apvts.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (present.count (ranged->paramID) == 0)
                missing.add (ranged->paramID);
    std::sort (missing.begin(), missing.end(),
               [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; });

    for (const auto& id : missing)
    {
        juce::ValueTree child (paramType);
        child.setProperty (idProperty, id, nullptr);
        child.setProperty (valueProperty, apvts.getRawParameterValue (id)->load(), nullptr);
        tree.appendChild (child, nullptr);
    }

    apvts.replaceState (tree);
}
