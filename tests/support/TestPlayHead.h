#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A play head a test drives: tempo, transport and a position it moves on block by block. */
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        if (hasBpm)
            info.setBpm (bpm);
        if (hasTime)
            info.setTimeInSamples (timeInSamples);
        info.setIsPlaying (playing);
        return info;
    }

    double bpm = 120.0;
    bool playing = true;
    juce::int64 timeInSamples = 0;
    bool hasPosition = true;
    bool hasBpm = true;
    bool hasTime = true;
};
