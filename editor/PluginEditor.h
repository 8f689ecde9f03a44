#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class BNKelvaneAudioProcessor;

/** The plug-in's editor window. */
class BNKelvaneAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    /** Builds the editor for a processor and its parameter tree. */
    BNKelvaneAudioProcessorEditor (BNKelvaneAudioProcessor& owner, juce::AudioProcessorValueTreeState& state);

    void paint (juce::Graphics& g) override;

private:
    BNKelvaneAudioProcessor& kelvane;
    [[maybe_unused]] juce::AudioProcessorValueTreeState& apvts;
};
