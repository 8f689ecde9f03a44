#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The Kelvane.vst3 bundle under test: $KELVANE_VST3 when set, else the one this build tree made. */
juce::File kelvaneBundle();

/** Loads Kelvane through JUCE's VST3 hosting and prepares it; fails the current test when it can't. */
std::unique_ptr<juce::AudioPluginInstance> loadKelvane (double sampleRate = 48000.0, int blockSize = 512);

/** The hosted parameter whose plug-in id is `id` (the VST3 parameter id is derived from it), or nullptr. */
juce::AudioProcessorParameter* findHostedParameter (juce::AudioPluginInstance& plugin, const juce::String& id);

/** A play head a test drives: tempo, transport and a position that advances block by block. */
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;

    /** Moves the position on by one block. */
    void advance (int numSamples) noexcept { timeInSamples += numSamples; }

    double bpm = 120.0;
    bool playing = true;
    juce::int64 timeInSamples = 0;
};

/** Runs `plugin` over `audio` in blocks of `blockSize`, advancing `playHead` as a host would. */
void renderInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize,
                     ScriptedPlayHead& playHead);
