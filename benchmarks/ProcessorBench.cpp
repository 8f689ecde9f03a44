#include "SweepingModules.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

class PlayingHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setIsPlaying (true);
        return info;
    }
};

void report (benchmark::State& state)
{
    state.counters["realtime_x"] =
        benchmark::Counter ((double)blockSize / sampleRate * (double)state.iterations(), benchmark::Counter::kIsRate);
}

juce::AudioBuffer<float> sineBlock()
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, std::sin ((float)i * 0.05f));
    return buffer;
}

// The whole block road at defaults, as seconds of audio per CPU second: with no play head (stopped), or
// playing with no module active (capture and repeat alone).
void processorBlockRoad (benchmark::State& state)
{
    BNKelvaneAudioProcessor processor;
    PlayingHead playHead;
    if (state.range (0) != 0)
        processor.setPlayHead (&playHead);
    processor.prepareToPlay (sampleRate, blockSize);
    auto buffer = sineBlock();
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    report (state);
}

// The whole block road playing with all 24 modules active and every start/end pair apart. Each block starts
// from the same noise, so the chain never feeds on its own output; the copy is part of the figure.
void processorAllModulesSweeping (benchmark::State& state)
{
    BNKelvaneAudioProcessor processor;
    setEveryModuleSweeping (processor);
    PlayingHead playHead;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> noise (2, blockSize);
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            noise.setSample (c, i, random.nextFloat() - 0.5f);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, noise, c, 0, blockSize);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    report (state);
}

// What a plug-in that only passes its block on would cost: one copy of the block.
void bareCopy (benchmark::State& state)
{
    auto source = sineBlock();
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, source, c, 0, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    report (state);
}
} // namespace

BENCHMARK (processorBlockRoad)->ArgName ("playing")->Arg (0)->Arg (1);
BENCHMARK (bareCopy);
BENCHMARK (processorAllModulesSweeping);
