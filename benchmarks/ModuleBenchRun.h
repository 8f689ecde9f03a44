#pragma once

// What the module benchmarks share: the test signal, the block loop and the per-sample cycle positions.

#include "frame/ChainBlock.h"
#include "frame/FxModuleFrame.h"

#include <benchmark/benchmark.h>

#include <array>

namespace module_bench
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int cycleLength = 24000; // one beat at 120 BPM: every swept value moves on every sample
inline const juce::dsp::ProcessSpec spec{sampleRate, (juce::uint32)blockSize, 2};

// A tone switched between loud and quiet every 50 ms, so gates open and close and limiters work.
inline const juce::AudioBuffer<float>& sourceBlocks()
{
    static const juce::AudioBuffer<float> source = []
    {
        juce::AudioBuffer<float> buffer (2, cycleLength);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < cycleLength; ++i)
            {
                const float level = (i / 2400) % 2 == 0 ? 0.9f : 0.003f;
                buffer.setSample (
                    c, i, level * std::sin (0.0576f * (float)i + (float)c) + 0.1f * level * std::sin (0.9f * (float)i));
            }
        return buffer;
    }();
    return source;
}

// With benchmark argument 1 every control sweeps from start to end over the cycle; with 0 it holds its start.
inline bool sweeping = true;

inline void sweep (SweptControl& control, float start, float end)
{
    control.setStart (start);
    control.setEnd (sweeping ? end : start);
}

inline void sweepFrame (FxModuleFrame& frame)
{
    frame.follow.set (1.0f);
    sweep (frame.mix, 100.0f, 70.0f);
    sweep (frame.inputGain, 0.0f, 3.0f);
    sweep (frame.outputGain, 0.0f, -3.0f);
}

// Reads whether this run sweeps; call before setting a module up.
inline void readSweeping (const benchmark::State& state) { sweeping = state.range (0) != 0; }

// Runs `processBlock (buffer, cyclePosition)` over consecutive blocks of the source, reporting real-time factor.
template <typename ProcessBlock> void runBlocks (benchmark::State& state, ProcessBlock&& processBlock)
{
    const auto& source = sourceBlocks();
    juce::AudioBuffer<float> buffer (2, blockSize);
    int position = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, source, c, position, blockSize);
        processBlock (buffer, position);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        position = (position + blockSize) % (cycleLength - blockSize);
    }
    state.counters["realtime_x"] =
        benchmark::Counter ((double)blockSize / sampleRate * (double)state.iterations(), benchmark::Counter::kIsRate);
}

// The cycle positions of one block starting at `start` of a cycle of cycleLength samples, as the engine writes them.
struct Positions
{
    std::array<int, blockSize> position{};
    std::array<int, blockSize> length{};

    ChainBlock blockAt (juce::AudioBuffer<float>& buffer, int start)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            position[(size_t)i] = start + i;
            length[(size_t)i] = cycleLength;
        }
        ChainBlock block;
        block.channels = buffer.getArrayOfWritePointers();
        block.endChannel = 2;
        block.numSamples = blockSize;
        block.stutterPos = block.refreshPos = position.data();
        block.stutterLength = block.refreshLength = length.data();
        return block;
    }
};

// Runs a per-sample module over each block, as the chain driver does.
template <typename Module> void runModule (benchmark::State& state, Module& module)
{
    Positions positions;
    runBlocks (state, [&] (juce::AudioBuffer<float>& buffer, int start)
               { module.processBlock (positions.blockAt (buffer, start)); });
}

template <typename JuceProcessor> void runJuceKernel (benchmark::State& state, JuceProcessor& processor)
{
    processor.prepare (spec);
    runBlocks (state,
               [&] (juce::AudioBuffer<float>& buffer, int)
               {
                   juce::dsp::AudioBlock<float> block (buffer);
                   processor.process (juce::dsp::ProcessContextReplacing<float> (block));
               });
}
} // namespace module_bench
