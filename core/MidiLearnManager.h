#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Maps MIDI control changes to parameters. */
class MidiLearnManager
{
public:
    /** Builds the manager over the processor's parameter tree. */
    explicit MidiLearnManager (juce::AudioProcessorValueTreeState& state) : apvts (state) {}

    /** Scans one block's MIDI on the audio thread. */
    void processMidi (const juce::MidiBuffer&) noexcept {}

private:
    juce::AudioProcessorValueTreeState& apvts;
};
