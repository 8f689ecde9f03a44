#include "HostState.h"

#include "PluginProcessor.h"

void writeStateBlock (BNKelvaneAudioProcessor& processor, juce::MemoryBlock& destination)
{
    const auto xml = processor.apvts.copyState().createXml();
    destination.reset();
    juce::MemoryOutputStream out (destination, false);
    out << xml->toString();
}

void readStateBlock (BNKelvaneAudioProcessor& processor, const void* data, int sizeInBytes)
{
    const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (data), sizeInBytes));
    if (xml != nullptr && xml->hasTagName (processor.apvts.state.getType()))
    {
        processor.apvts.replaceState (juce::ValueTree::fromXml (*xml));
        processor.updateEngineFromParameters();
    }
}
