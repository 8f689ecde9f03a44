#include "SweepingModules.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

enum class Modules
{
    none,         // capture and repeat alone
    allInactive,  // every module switched on but following "Inactive": the chain driver's own cost
    allFollowing, // every module switched on, sweeping over the slice
    toneSweeping, // the twelve tone and colour modules (low-pass .. tape), every start/end pair apart
    allSweeping,  // all 24 modules, every start/end pair apart
};

// The tone and colour modules: low-pass through tape simulation in chain order.
bool isToneModule (int module)
{
    return module >= static_cast<int> (FxModuleId::lopass) && module <= static_cast<int> (FxModuleId::tapesim);
}

void setParameter (BNKelvaneAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The engine at 120 BPM, 48 kHz stereo in 512-sample blocks, as seconds of audio per CPU second.
void engineBlock (benchmark::State& state, Modules modules)
{
    BNKelvaneAudioProcessor processor;
    if (modules == Modules::toneSweeping)
        setModulesSweeping (processor, isToneModule);
    else if (modules == Modules::allSweeping)
        setEveryModuleSweeping (processor);
    else if (modules != Modules::none)
    {
        for (const auto& info : parameterTable)
        {
            const juce::String id (info.id);
            if (info.module >= 0 && id.endsWith ("Mix"))
                setParameter (processor, info.id, 50.0f);
            if (modules == Modules::allInactive && info.kind == ParamKind::followChoice)
                setParameter (processor, info.id, 2.0f);
        }
    }
    processor.prepareToPlay (sampleRate, blockSize);
    auto& engine = processor.stutterEngine;

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);

    for (auto _ : state)
    {
        engine.process (buffer, 120.0f, true);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["realtime_x"] =
        benchmark::Counter ((double)blockSize / sampleRate * (double)state.iterations(), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK_CAPTURE (engineBlock, noModuleActive, Modules::none);
BENCHMARK_CAPTURE (engineBlock, allModulesInactiveFollow, Modules::allInactive);
BENCHMARK_CAPTURE (engineBlock, allModulesRunning, Modules::allFollowing);
BENCHMARK_CAPTURE (engineBlock, toneModulesSweeping, Modules::toneSweeping);
BENCHMARK_CAPTURE (engineBlock, allModulesSweeping, Modules::allSweeping);
