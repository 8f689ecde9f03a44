#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Swaps a copy of `loaded` in as the parameter state.

    The copy keeps only what a load understands: the root's type and its "presetName" and "presetIndex"
    properties, and each "PARAM" child's "id" and "value". A value for a known parameter that is not finite becomes
    that parameter's default; one outside its range is clamped. A parameter that has no "PARAM" child keeps its
    current value: it gets a fresh child holding that value, appended in id order. (JUCE alone would reset such a
    parameter to its default.)
*/
void replaceParameterState (juce::AudioProcessorValueTreeState& apvts, const juce::ValueTree& loaded);
