#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Delays audio in place by a number of samples that may change from block to block, from a history sized once. */
class BlockDelay
{
public:
    /** Keeps up to `maxDelay` samples of history for `channels` channels, cleared (allocates). */
    void prepare (int channels, int maxDelay)
    {
        history.setSize (juce::jmax (1, channels), juce::jmax (0, maxDelay) + 1);
        reset();
    }

    /** Clears the history. */
    void reset() noexcept
    {
        history.clear();
        writeIndex = 0;
    }

    /** Replaces the first `numSamples` of `block` by the same channels `delay` samples earlier (limited to the
        history); the history keeps running at every delay, so a new delay reads real past samples at once. */
    void process (juce::AudioBuffer<float>& block, int numSamples, int delay) noexcept
    {
        const int size = history.getNumSamples();
        if (size == 0)
            return;
        delay = juce::jlimit (0, size - 1, delay);
        const int channels = juce::jmin (block.getNumChannels(), history.getNumChannels());
        int index = writeIndex;
        for (int c = 0; c < channels; ++c)
        {
            auto* ring = history.getWritePointer (c);
            auto* samples = block.getWritePointer (c);
            index = writeIndex;
            for (int i = 0; i < numSamples; ++i)
            {
                ring[index] = samples[i];
                const int read = index >= delay ? index - delay : index - delay + size;
                samples[i] = ring[read];
                index = index + 1 == size ? 0 : index + 1;
            }
        }
        writeIndex = channels > 0 ? index : writeIndex;
    }

private:
    juce::AudioBuffer<float> history;
    int writeIndex = 0;
};
