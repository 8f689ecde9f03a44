#pragma once

#include "PluginProcessor.h"
#include "TestPlayHead.h"

#include <functional>

/** A prepared processor with a play head, and helpers to set parameters and render blocks through it. */
struct ProcessorHarness
{
    explicit ProcessorHarness (double sampleRate = 48000.0, int samplesPerBlock = 512, int channels = 2)
        : blockSize (samplesPerBlock)
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (sampleRate, samplesPerBlock);
    }

    /** Sets a parameter to a real value as the host would, with notification. */
    void set (const juce::String& id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** Processes `audio` in place in blocks, moving the play head on after each. */
    void render (juce::AudioBuffer<float>& audio)
    {
        juce::MidiBuffer midi;
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            const int length = juce::jmin (blockSize, audio.getNumSamples() - start);
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);
            processor.processBlock (block, midi);
            playHead.timeInSamples += length;
        }
    }

    /** A buffer whose samples come from fn(channel, index). */
    static juce::AudioBuffer<float> makeSignal (int channels, int length, const std::function<float (int, int)>& fn)
    {
        juce::AudioBuffer<float> buffer (channels, length);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, fn (c, i));
        return buffer;
    }

    int blockSize;
    TestPlayHead playHead;
    BNKelvaneAudioProcessor processor;
};
