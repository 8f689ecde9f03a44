#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One proposed value range for one parameter, used with a probability when its rule matches. */
struct ParameterSetting
{
    /** Id of the parameter the setting proposes a value for. */
    juce::String parameterId;
    /** Lower end of the range, in the parameter's own units. */
    float minValue = 0.0f;
    /** Upper end of the range; equal to minValue for a fixed value. */
    float maxValue = 0.0f;
    /** Chance, 0..1, that the setting is used when its rule matches. */
    float probability = 1.0f;
};

/** Keywords that describe a sound, paired with the parameter settings that give it. */
struct KeywordRule
{
    /** Lower-case keywords, each found anywhere in a description as a plain substring. */
    juce::StringArray keywords;
    /** The proposed settings, in the order they are drawn. */
    std::vector<ParameterSetting> settings;
    /** Score of one keyword hit. */
    float weight = 1.0f;
};
