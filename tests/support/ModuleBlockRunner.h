#pragma once

#include "ChainBlock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** Runs a per-sample module over `audio` in place through processBlock, in blocks of `blockSize`, as the chain
    driver would: positions count up from 0 and wrap at `cycleLength`, the same for the slice and the cycle. */
template <typename Module>
void runModuleBlocks (Module& module, juce::AudioBuffer<float>& audio, int blockSize, int cycleLength)
{
    std::vector<int> position ((size_t)blockSize), length ((size_t)blockSize, cycleLength);
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, audio.getNumSamples() - start);
        for (int i = 0; i < n; ++i)
            position[(size_t)i] = (start + i) % cycleLength;
        std::vector<float*> channels;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            channels.push_back (audio.getWritePointer (c, start));
        ChainBlock block;
        block.channels = channels.data();
        block.numChannels = audio.getNumChannels();
        block.sampleOffset = start;
        block.numSamples = n;
        block.stutterPos = block.refreshPos = position.data();
        block.stutterLength = block.refreshLength = length.data();
        module.processBlock (block);
    }
}

/** A two-channel test signal: tones of different pitch per channel whose level steps between loud and quiet. */
inline juce::AudioBuffer<float> steppedTones (int channels, int length, float loud = 0.9f)
{
    juce::AudioBuffer<float> audio (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
        {
            const float level = (i / 1500) % 3 == 0 ? loud : ((i / 1500) % 3 == 1 ? 0.05f * loud : 0.0005f);
            audio.setSample (c, i,
                             level * (0.8f * std::sin (0.031f * (float)i * (float)(c + 1)) +
                                      0.2f * std::sin (0.57f * (float)i + (float)c)));
        }
    return audio;
}
