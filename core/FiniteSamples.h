#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <cstring>

/** Replaces every NaN or infinite sample of `buffer` by 0; a mask per sample, no branch, no allocation. */
inline void zeroNonFiniteSamples (juce::AudioBuffer<float>& buffer) noexcept
{
    if (buffer.hasBeenCleared())
        return;
    constexpr std::uint32_t exponentBits = 0x7f800000u; // all set only for infinities and NaNs
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof (bits));
            bits &= 0u - static_cast<std::uint32_t> ((bits & exponentBits) != exponentBits);
            std::memcpy (samples + i, &bits, sizeof (bits));
        }
    }
}
