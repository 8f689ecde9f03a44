/*
 * Tests when the stutter engine switches an effect module on. Moving a watched parameter off its
 * default on the message thread activates the module within that change. The same change from
 * another thread leaves the module off until activatePendingModules runs. A module stays on until
 * the next prepareToPlay, which sets each module by whether its parameters are still off their
 * defaults. Parameters the engine does not watch, and a processor never prepared, activate
 * nothing. Comparisons with an untouched reference harness check that inactive modules leave the
 * audio bit-identical.
 */
#include "ParameterTable.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
bool gateActive (ProcessorHarness& harness)
{
    return harness.processor.stutterEngine.isModuleActive (FxModuleId::gate);
}

juce::AudioBuffer<float> noise (int channels, int length)
{
    // A fixed seed makes the noise repeat from run to run; each test copies one buffer into every
    // harness, so all of them see the same input.
    juce::Random random (3);
    return ProcessorHarness::makeSignal (channels, length,
                                         [&random] (int, int) { return random.nextFloat() * 2.0f - 1.0f; });
}
} // namespace

TEST (EngineActivation, WatchedParameterOffDefaultSwitchesModuleOnFromMessageThread)
{
    ProcessorHarness harness;
    EXPECT_FALSE (gateActive (harness));
    harness.set ("gateMix", 50.0f);
    EXPECT_TRUE (gateActive (harness)); // prepared within the change, on this (the message) thread
    // Only index 0 is expected on, so this also checks that the gate is module 0 and that no other
    // module woke with it.
    for (int m = 0; m < numFxModules; ++m)
        EXPECT_EQ (harness.processor.stutterEngine.isModuleActive ((FxModuleId)m), m == 0) << m;
}

TEST (EngineActivation, ChangeFromAnotherThreadWaitsForTheMessageThread)
{
    ProcessorHarness harness;
    // Joining before the checks means the change has fully finished on the other thread, so a
    // module still off is really waiting for the message thread.
    std::thread automation ([&harness] { harness.set ("limiterMix", 30.0f); });
    automation.join();

    auto& engine = harness.processor.stutterEngine;
    EXPECT_FALSE (engine.isModuleActive (FxModuleId::limiter));
    // The limiter is still inactive, so it adds no latency yet.
    EXPECT_EQ (engine.getLatencySamples(), 0);
    engine.activatePendingModules();
    EXPECT_TRUE (engine.isModuleActive (FxModuleId::limiter));
}

TEST (EngineActivation, UnwatchedParametersLeaveModuleInactive)
{
    ProcessorHarness harness;
    // Range, follow and warmth settings are moved far from their defaults, yet none of them is a
    // watched parameter.
    for (const auto& [id, value] : {std::pair<const char*, float>{"gateMixRange", 100.0f},
                                    {"gateThresholdRange", -10.0f},
                                    {"gateFollow", 1.0f},
                                    {"saturationWarmth", 90.0f},
                                    {"spreadFollow", 2.0f}})
        harness.set (id, value);

    auto& engine = harness.processor.stutterEngine;
    for (int m = 0; m < numFxModules; ++m)
        EXPECT_FALSE (engine.isModuleActive ((FxModuleId)m)) << m;

    const auto input = noise (2, 4096);
    auto quiet = input;
    ProcessorHarness reference;
    auto expected = input;
    harness.render (quiet);
    reference.render (expected);
    // Only channel 0 is compared, bit for bit, against a harness with every parameter at its
    // default.
    for (int i = 0; i < input.getNumSamples(); ++i)
        ASSERT_EQ (quiet.getSample (0, i), expected.getSample (0, i)) << i;
}

TEST (EngineActivation, StaysOnUntilTheNextPrepare)
{
    ProcessorHarness harness;
    harness.set ("gateMix", 50.0f);
    // Returning to the default does not switch the module back off.
    harness.set ("gateMix", 0.0f);
    EXPECT_TRUE (gateActive (harness));
    // A fresh prepare sets each module again from current values, and gateMix is back at its
    // default.
    harness.processor.prepareToPlay (48000.0, 512);
    EXPECT_FALSE (gateActive (harness));

    harness.set ("gateMix", 50.0f);
    harness.processor.prepareToPlay (44100.0, 256);
    EXPECT_TRUE (gateActive (harness)); // prepare switches on what is off its default
}

TEST (EngineActivation, NormalisedDifferenceBelowOneThousandthIsStillDefault)
{
    struct Case
    {
        float normalised;
        bool active;
    };
    // Cases on either side of the 0.001 normalised edge: 0.0009 counts as the default and leaves
    // the gate off, while 0.0011 switches it on.
    for (const auto& c : {Case{0.0009f, false}, Case{0.0011f, true}, Case{0.5f, true}})
    {
        ProcessorHarness harness;
        harness.processor.apvts.getParameter ("gateMix")->setValueNotifyingHost (c.normalised);
        EXPECT_EQ (gateActive (harness), c.active) << c.normalised;
    }
}

TEST (EngineActivation, NothingHappensBeforeTheFirstPrepare)
{
    BNKelvaneAudioProcessor processor;
    // The value moves before any prepare, and the module switches on only when prepareToPlay runs.
    processor.apvts.getParameter ("gateMix")->setValueNotifyingHost (0.5f);
    EXPECT_FALSE (processor.stutterEngine.isModuleActive (FxModuleId::gate));
    processor.prepareToPlay (48000.0, 512);
    EXPECT_TRUE (processor.stutterEngine.isModuleActive (FxModuleId::gate));
}

TEST (EngineActivation, InactiveFollowModesLeaveTheEngineOutputUnchanged)
{
    ProcessorHarness harness;
    // Sets every follow-choice parameter from gateFollow onward to 2, the inactive follow mode.
    for (int index = ParamIndex::gateFollow; index < numParameters; ++index)
    {
        const auto& info = parameterTable[(size_t)index];
        if (info.kind == ParamKind::followChoice)
            harness.set (info.id, 2.0f);
    }
    for (int index = ParamIndex::gateFollow; index < numParameters; ++index)
        if (juce::String (parameterTable[(size_t)index].id).endsWith ("Mix"))
            harness.set (parameterTable[(size_t)index].id, 60.0f);
    auto& engine = harness.processor.stutterEngine;
    for (int m = 0; m < numFxModules; ++m)
        ASSERT_TRUE (engine.isModuleActive ((FxModuleId)m)) << m;

    ProcessorHarness reference;
    const auto input = noise (2, 30000);
    auto actual = input;
    auto expected = input;
    // 512-sample blocks; 30000 is not a multiple of 512, so the last block holds 304 samples.
    for (int start = 0; start < input.getNumSamples(); start += 512)
    {
        const int length = juce::jmin (512, input.getNumSamples() - start);
        // This buffer refers to the channels of `actual` from `start` onward without copying, so
        // the engine writes into `actual` in place.
        juce::AudioBuffer<float> a (actual.getArrayOfWritePointers(), 2, start, length);
        juce::AudioBuffer<float> e (expected.getArrayOfWritePointers(), 2, start, length);
        engine.process (a, 120.0f, true);
        reference.processor.stutterEngine.process (e, 120.0f, true);
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (actual.getSample (c, i), expected.getSample (c, i)) << c << ":" << i;
    EXPECT_EQ (engine.getLatencySamples(), 0); // an inactive limiter delays nothing, so it reports nothing
}
