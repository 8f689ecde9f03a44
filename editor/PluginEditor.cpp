#include "PluginEditor.h"

#include "PluginProcessor.h"

BNKelvaneAudioProcessorEditor::BNKelvaneAudioProcessorEditor (BNKelvaneAudioProcessor& owner,
                                                              juce::AudioProcessorValueTreeState& state)
    : juce::AudioProcessorEditor (owner), kelvane (owner), apvts (state)
{
    setSize (800, 600);
}

void BNKelvaneAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);
    g.setFont (24.0f);
    g.drawText (kelvane.getName(), getLocalBounds(), juce::Justification::centred);
}
