#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Sets a parameter from the user interface as one whole edit: the host sees the gesture begin, the value and the
    gesture end, so automation recording in touch or latch mode picks it up. Message thread. */
inline void setValueAsGesture (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}
