#include "StateRestore.h"

#include <algorithm>
#include <set>

void replaceParameterState (juce::AudioProcessorValueTreeState& apvts, juce::ValueTree tree)
{
    static const juce::Identifier paramType{"PARAM"}, idProperty{"id"}, valueProperty{"value"};

    std::set<juce::String> present;
    for (const auto& child : tree)
        if (child.hasType (paramType))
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
