/*
 * Loads the plug-in bundle through JUCE's VST3 hosting and gives tests helpers around it. They
 * locate the bundle, find a hosted parameter by the plug-in's own id, and render audio block by
 * block under a scripted play head. loadKelvane reports each failure through GoogleTest and
 * returns null, so callers only need to check the pointer. renderInBlocks advances the play head
 * after every block, so the plug-in sees consecutive positions.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

juce::File kelvaneBundle()
{
    // The environment variable wins over the path fixed at build time.
    if (const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("KELVANE_VST3", {}); fromEnvironment.isNotEmpty())
        return juce::File (fromEnvironment);
    // The binary sits in Kelvane.vst3/Contents/<architecture>/.
    return juce::File (KELVANE_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
}

std::unique_ptr<juce::AudioPluginInstance> loadKelvane (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, kelvaneBundle().getFullPathName());
    if (types.isEmpty())
    {
        ADD_FAILURE() << "no plug-in found in " << kelvaneBundle().getFullPathName();
        return nullptr;
    }

    juce::String error;
    // Only the first type found in the bundle is instantiated.
    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    if (instance == nullptr)
    {
        ADD_FAILURE() << "could not instantiate: " << error;
        return nullptr;
    }

    // Two inputs and two outputs; prepareToPlay must run before any processBlock.
    instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

juce::AudioProcessorParameter* findHostedParameter (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    // JUCE's VST3 layer hashes the plug-in's id and clears the sign bit.
    const auto vstId = juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu);
    // Returns the first match; parameters that are not HostedAudioProcessorParameter are skipped.
    for (auto* parameter : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == vstId)
                return parameter;
    return nullptr;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> ScriptedPlayHead::getPosition() const
{
    PositionInfo info;
    info.setBpm (bpm);
    info.setIsPlaying (playing);
    info.setTimeInSamples (timeInSamples);
    return info;
}

void renderInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize,
                     ScriptedPlayHead& playHead)
{
    // The plug-in keeps this pointer, so playHead must outlive any further processing.
    plugin.setPlayHead (&playHead);
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int length = juce::jmin (blockSize, audio.getNumSamples() - start);
        // Aliases audio's channel memory from `start`, so output lands in place; e.g. 1000 samples
        // in blocks of 512 run as 512 then 488.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);
        // The same empty MIDI buffer is passed to every block.
        plugin.processBlock (block, midi);
        playHead.advance (length);
    }
}
