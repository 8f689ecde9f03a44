#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Swaps `tree` in as the parameter state.

    A parameter that has no "PARAM" child in `tree` keeps its current value: it gets a fresh child holding
    that value, appended in id order. (JUCE alone would reset such a parameter to its default.)
*/
void replaceParameterState (juce::AudioProcessorValueTreeState& apvts, juce::ValueTree tree);
