#pragma once

#include "ToneModuleRun.h"

#include <juce_audio_basics/juce_audio_basics.h>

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
