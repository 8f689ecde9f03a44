#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Replaces every NaN or infinite sample of `buffer` by 0; no branch per sample, no allocation. */
inline void zeroNonFiniteSamples (juce::AudioBuffer<float>& buffer) noexcept
{
    if (buffer.hasBeenCleared())
        return;
    // x - x is 0 exactly when x is finite (NaN for an infinity or a NaN). Runs of eight let the compiler turn the
    // selection into vector compares and masks.
    auto keepFinite = [] (float x) noexcept { return x - x == 0.0f ? x : 0.0f; };
    const int numSamples = buffer.getNumSamples();
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        int i = 0;
        for (; i + 8 <= numSamples; i += 8)
            for (int k = 0; k < 8; ++k)
                samples[i + k] = keepFinite (samples[i + k]);
        for (; i < numSamples; ++i)
            samples[i] = keepFinite (samples[i]);
    }
}
