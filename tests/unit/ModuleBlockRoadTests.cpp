#include "AllocationGuard.h"
#include "ProcessorHarness.h"
#include "SweepingModules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
using Settings = std::vector<std::pair<const char*, float>>;

// Each module switched on with controls that make it work on the test signal; the per-sample modules sweep.
const std::vector<std::pair<const char*, Settings>> moduleSettings{
    {"gate", {{"gateMix", 100.0f}, {"gateThreshold", -24.0f}, {"gateThresholdRange", -12.0f}, {"gateRelease", 20.0f}}},
    {"sidechain",
     {{"sidechainMix", 80.0f}, {"sidechainVol", -3.0f}, {"sidechainVolRange", -20.0f}, {"sidechainShape", 2.0f}}},
    {"fade", {{"fadeMix", 100.0f}, {"fadeVol", -30.0f}, {"fadeVolRange", 0.0f}, {"fadeFollow", 1.0f}}},
    {"deesser",
     {{"deesserMix", 100.0f}, {"deesserThreshold", -40.0f}, {"deesserFreq", 3000.0f}, {"deesserFreqRange", 6000.0f}}},
    // The limiter sweeps once per block, so its start and end values are the same.
    {"limiter",
     {{"limiterMix", 100.0f},
      {"limiterMixRange", 100.0f},
      {"limiterThreshold", -9.0f},
      {"limiterThresholdRange", -9.0f},
      {"limiterRelease", 30.0f},
      {"limiterReleaseRange", 30.0f}}},
};

// A 440 Hz tone with a 7 kHz edge, switched between loud and quiet every 50 ms.
juce::AudioBuffer<float> testSignal (int length)
{
    return ProcessorHarness::makeSignal (
        2, length,
        [] (int c, int i)
        {
            const float level = (i / 2400) % 2 == 0 ? 0.8f : 0.004f;
            const float t = (float)i / 48000.0f;
            return level * (0.7f * std::sin (juce::MathConstants<float>::twoPi * 440.0f * t + (float)c) +
                            0.3f * std::sin (juce::MathConstants<float>::twoPi * 7000.0f * t));
        });
}

juce::AudioBuffer<float> renderWith (const Settings& settings, int blockSize, const juce::AudioBuffer<float>& input)
{
    ProcessorHarness harness;
    for (const auto& [id, value] : settings)
        harness.set (id, value);
    harness.blockSize = blockSize;
    auto audio = input;
    harness.render (audio);
    return audio;
}
} // namespace

TEST (ModuleBlockRoad, EachModuleGivesTheSameOutputInBlocksOf1_7_64And512)
{
    const auto input = testSignal (48000);
    for (const auto& [name, settings] : moduleSettings)
    {
        const auto reference = renderWith (settings, 512, input);
        float difference = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                difference = std::max (difference, std::abs (reference.getSample (c, i) - input.getSample (c, i)));
        ASSERT_GT (difference, 0.01f) << name << " left the signal unchanged";

        for (const int blockSize : {1, 7, 64})
        {
            const auto audio = renderWith (settings, blockSize, input);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < input.getNumSamples(); ++i)
                    ASSERT_EQ (audio.getSample (c, i), reference.getSample (c, i))
                        << name << ", blocks of " << blockSize << ", sample " << i;
        }
    }
}

TEST (ModuleBlockRoad, ProcessBlockAllocatesNothingWithAllFiveModulesActive)
{
    ProcessorHarness harness;
    for (const auto& module : moduleSettings)
        for (const auto& [id, value] : module.second)
            harness.set (id, value);
    for (const auto id :
         {FxModuleId::gate, FxModuleId::sidechain, FxModuleId::fade, FxModuleId::deesser, FxModuleId::limiter})
        ASSERT_TRUE (harness.processor.stutterEngine.isModuleActive (id)) << (int)id;
    auto audio = testSignal (48000);
    harness.render (audio); // first cycle: every module has run

    auto more = testSignal (48000);
    AllocationGuard guard;
    harness.render (more);
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.deallocations(), 0u);
    EXPECT_EQ (guard.locks(), 0u);
}

TEST (ModuleBlockRoad, GlobalDryPathIsDelayedByTheLimiterLatency)
{
    // The slice is longer than the cycle, so the engine passes the input straight to its chain, and the limiter
    // at mix 0 returns it delayed by its look-ahead.
    const Settings settings{{"stutterSync", 0.0f},       {"stutterTimeFree", 10000.0f}, {"refreshSync", 0.0f},
                            {"refreshTimeFree", 500.0f}, {"limiterThreshold", -12.0f},  {"limiterMix", 0.0f}};
    const auto input = testSignal (4096);
    for (const float mix : {0.0f, 30.0f, 100.0f})
    {
        ProcessorHarness harness;
        for (const auto& [id, value] : settings)
            harness.set (id, value);
        harness.set ("mix", mix);
        auto audio = input;
        harness.render (audio);
        ASSERT_EQ (harness.processor.getLatencySamples(), 96);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (audio.getSample (c, i), i < 96 ? 0.0f : input.getSample (c, i - 96))
                    << "mix " << mix << ", sample " << i;
    }

    // Without the limiter nothing is delayed.
    ProcessorHarness plain;
    plain.set ("mix", 0.0f);
    auto audio = input;
    plain.render (audio);
    EXPECT_EQ (plain.processor.getLatencySamples(), 0);
    for (int i = 0; i < input.getNumSamples(); ++i)
        ASSERT_EQ (audio.getSample (0, i), input.getSample (0, i));
}

TEST (ModuleBlockRoad, PerSampleChainGivesTheBlockRoadsOutput)
{
    // The slice is longer than the cycle, so the engine hands its input to the chain unfaded, with the slice and
    // cycle positions both counting from 0: the per-sample chain can be fed the same.
    const Settings passThrough{
        {"stutterSync", 0.0f}, {"stutterTimeFree", 10000.0f}, {"refreshSync", 0.0f}, {"refreshTimeFree", 500.0f}};
    const auto input = testSignal (8192);
    for (int id = 0; id < (int)FxModuleId::limiter; ++id)
    {
        // The spread's per-sample call for channel 0 widens with the right input channel 1 gave a frame earlier;
        // its block call pairs each frame's own two inputs, which one call per channel cannot see.
        if (id == (int)FxModuleId::spread)
            continue;
        ProcessorHarness blockRoad, perSample;
        for (auto* harness : {&blockRoad, &perSample})
        {
            for (const auto& [name, value] : passThrough)
                harness->set (name, value);
            setModulesSweeping (harness->processor, [id] (int module) { return module == id; });
            harness->processor.stutterEngine.modules.vinyl.setSeed (5);
        }
        auto& engine = blockRoad.processor.stutterEngine;
        ASSERT_TRUE (engine.isModuleActive ((FxModuleId)id)) << id;
        auto expected = input;
        for (int start = 0; start < input.getNumSamples(); start += blockRoad.blockSize)
        {
            juce::AudioBuffer<float> block (expected.getArrayOfWritePointers(), 2, start, blockRoad.blockSize);
            engine.process (block, 120.0f, true);
        }

        auto& chain = perSample.processor.stutterEngine;
        chain.resetModules();
        // While the saturation's delay is reported, the engine plays its first samples from the raw delay line.
        const int latency = engine.getLatencySamples();
        for (int i = 0; i < input.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
            {
                const float y =
                    chain.processEffectChain (input.getSample (c, i), c, i, engine.getStutterLength(), i,
                                              engine.getRefreshLength(), 120.0f, true, i % blockRoad.blockSize);
                // Equal but for rounding: a stereo block may run both channels' filters side by side.
                if (i >= latency)
                {
                    ASSERT_NEAR (y, expected.getSample (c, i), 1.0e-6f)
                        << "module " << id << ", channel " << c << ", frame " << i;
                }
            }
    }
}
