#pragma once

#include "BlockDelay.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

/**
    Keeps every output path of the engine equally late while the limiter's look-ahead delays the processed one.

    The processed path comes out of the limiter `delay` samples late; a block the engine leaves unprocessed
    (transport stopped, tempo-change block, host bypass) is played from a delay line of the raw input instead.
    Each output sample takes the path that was in force for the input sample it stands for, `delay` samples
    earlier, so a switch between the two paths neither drops nor repeats a sample: after processing stops the
    limiter's pending output is played out first, and after it starts the raw audio still in the line is.
*/
class LatencyAlignment
{
public:
    /** Sizes the raw delay line and the path history for delays up to `maxDelay` and blocks up to `maxBlock`,
        then resets (allocates). */
    void prepare (int channels, int maxDelay, int maxBlock)
    {
        rawDelay.prepare (channels, maxDelay);
        delayedRaw.setSize (juce::jmax (1, channels), juce::jmax (1, maxBlock));
        history.assign ((size_t) juce::nextPowerOfTwo (juce::jmax (0, maxDelay) + 1), 0);
        mask = static_cast<int> (history.size()) - 1;
        maximumDelay = juce::jmax (0, maxDelay);
        reset (currentDelay);
    }

    /** Sets the delay (limited to the prepared maximum) and empties the line: every pending sample counts as
        raw silence. */
    void reset (int delay = 0) noexcept
    {
        currentDelay = juce::jlimit (0, maximumDelay, delay);
        rawDelay.reset();
        std::fill (history.begin(), history.end(), std::uint8_t { 0 });
        writeIndex = 0;
        processedInWindow = 0;
    }

    /** Longest block one call takes. */
    int getMaximumBlockSize() const noexcept { return delayedRaw.getNumSamples(); }

    /** The delay in samples. */
    int getDelay() const noexcept { return currentDelay; }

    /** Records the raw input of a block, before the engine touches it. */
    void captureInput (const juce::AudioBuffer<float>& block, int numSamples) noexcept
    {
        const int channels = juce::jmin (block.getNumChannels(), delayedRaw.getNumChannels());
        for (int c = 0; c < channels; ++c)
            delayedRaw.copyFrom (c, 0, block, c, 0, numSamples);
        rawDelay.process (delayedRaw, numSamples, currentDelay);
    }

    /** True while some output of the coming block must still come from the processed path. */
    bool hasPendingProcessedOutput() const noexcept { return processedInWindow > 0; }

    /** Replaces each sample of `block` whose input was left unprocessed by the delayed raw input, and records
        whether this block was processed. */
    void finishBlock (juce::AudioBuffer<float>& block, int numSamples, bool processed) noexcept
    {
        const int channels = juce::jmin (block.getNumChannels(), delayedRaw.getNumChannels());
        const std::uint8_t mode = processed ? 1 : 0;
        // The whole window and this block on one path: nothing to pick sample by sample.
        if (processedInWindow == (processed ? currentDelay : 0))
        {
            if (! processed)
                for (int c = 0; c < channels; ++c)
                    block.copyFrom (c, 0, delayedRaw, c, 0, numSamples);
            for (int i = 0; i < numSamples; ++i)
                push (mode);
            return;
        }
        for (int i = 0; i < numSamples; ++i)
        {
            const bool takeProcessed = push (mode) != 0;
            if (! takeProcessed)
                for (int c = 0; c < channels; ++c)
                    block.setSample (c, i, delayedRaw.getSample (c, i));
        }
    }

private:
    // Records one input sample's path and returns the path of the input sample `currentDelay` earlier.
    std::uint8_t push (std::uint8_t mode) noexcept
    {
        history[(size_t) writeIndex] = mode;
        const std::uint8_t delayed = history[(size_t) ((writeIndex - currentDelay) & mask)];
        processedInWindow += mode - delayed;
        writeIndex = (writeIndex + 1) & mask;
        return delayed;
    }

    BlockDelay rawDelay;
    juce::AudioBuffer<float> delayedRaw;
    std::vector<std::uint8_t> history { 0 };
    int mask = 0;
    int writeIndex = 0;
    int maximumDelay = 0;
    int currentDelay = 0;
    // Processed entries among the last currentDelay recorded ones.
    int processedInWindow = 0;
};
