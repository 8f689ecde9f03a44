#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

/** The audio engine: capture-and-repeat and the effect chain. Passes audio through for now. */
class StutterEngine
{
public:
    /** Builds the engine over the processor's parameter tree. */
    explicit StutterEngine (juce::AudioProcessorValueTreeState& state) : apvts (state) {}

    /** Sizes buffers and module state for the given sample rate, block size and channels. */
    void prepare (const juce::dsp::ProcessSpec&) {}

    /** Processes one block in place at the host tempo, passing it through while the transport is stopped. */
    void process (juce::AudioBuffer<float>&, float /*bpm*/, bool /*playing*/) noexcept {}

    /** Latency the engine adds, in samples. */
    int getLatencySamples() const noexcept { return 0; }

private:
    [[maybe_unused]] juce::AudioProcessorValueTreeState& apvts;
};
