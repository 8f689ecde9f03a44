#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Logarithmic range: min·e^(c·x) for normalised x, c = ln(max/min); clamps, never snaps. */
juce::NormalisableRange<float> makeLogRange (float min, float max);

/** The 278 host parameters in host order, as the processor's parameter tree holds them. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
