/*
 * Tests for how parameter values reach the stutter engine: each module parameter has a single
 * route, setters clamp out-of-range values and ignore NaN, reverb diffusion ignores tiny moves,
 * the listener pushes only the parameter that changed, and a full push restores every engine value
 * from the tree. followsStoredDirectly lists the follow modes that have no engine setter.
 */
#include "ParameterPush.h"
#include "ParameterTable.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <algorithm>
#include <set>
#include <vector>

namespace
{
// Follow modes the push stores into their modules itself; every other module parameter has an engine setter.
const std::set<int> followsStoredDirectly{ParamIndex::gateFollow,   ParamIndex::sidechainFollow,
                                          ParamIndex::fadeFollow,   ParamIndex::lopassFollow,
                                          ParamIndex::hipassFollow, ParamIndex::telephoneFollow};
} // namespace

// A parameter must have a setter exactly when it belongs to a module and is not one of the
// directly stored follow modes. No two indices may share a setter, and the count of 261 pins the
// total so that an added or lost route is noticed.
TEST (ParameterPush, EveryModuleParameterHasExactlyOneRouteIntoTheEngine)
{
    int setters = 0;
    std::vector<EngineSetter> distinct;
    for (int index = 0; index < numParameters; ++index)
    {
        const auto& info = parameterTable[(size_t)index];
        const auto setter = engineSetterFor (index);
        const bool expectSetter = info.module >= 0 && followsStoredDirectly.count (index) == 0;
        EXPECT_EQ (setter != nullptr, expectSetter) << info.id;
        if (setter != nullptr)
        {
            ++setters;
            EXPECT_EQ (std::find (distinct.begin(), distinct.end(), setter), distinct.end()) << info.id;
            distinct.push_back (setter);
        }
    }
    EXPECT_EQ (setters, 261);
    // Indices outside 0 to numParameters - 1 yield no setter rather than reading past the table.
    EXPECT_EQ (engineSetterFor (-1), nullptr);
    EXPECT_EQ (engineSetterFor (numParameters), nullptr);
}

TEST (ParameterPush, SettersReachTheirModulesClamped)
{
    ProcessorHarness harness;
    auto& engine = harness.processor.stutterEngine;
    auto& m = engine.modules;
    const float nan = std::nanf ("");
    struct Case
    {
        const char* id;
        float value;
        std::function<float()> stored;
        float expected;
    };
    // Values are clamped, not rejected: -200 dB becomes -80 and 25000 Hz becomes 20000.
    // phaserOrder 5.7 gives 5 stages and spreadFollow 1.9 gives 1, so fractions are dropped, not
    // rounded; delayPingPong 0.6 reads as on. gateFollow and sidechainFollow are stored directly,
    // yet they are clamped as well.
    const Case cases[] = {
        {"gateThreshold", -200.0f, [&] { return m.gate.threshold.start(); }, -80.0f},
        {"gateThresholdRange", 5.0f, [&] { return m.gate.threshold.end(); }, 0.0f},
        {"gateAttack", 0.0f, [&] { return m.gate.attack.start(); }, 0.1f},
        {"gateInput", -70.0f, [&] { return m.gate.frame.inputGain.start(); }, -60.0f},
        {"sidechainVol", -90.0f, [&] { return m.sidechain.volume.start(); }, -60.1f},
        {"sidechainShape", 9.0f, [&] { return m.sidechain.shape.get(); }, 6.0f},
        {"lopassFreq", 25000.0f, [&] { return m.lopass.frequency.start(); }, 20000.0f},
        {"lopassQ", nan, [&] { return m.lopass.q.start(); }, 0.0f},
        {"vinylOutput", 70.0f, [&] { return m.vinyl.frame.outputGain.start(); }, 60.0f},
        {"flangerFeedbackRange", -2.0f, [&] { return m.flanger.feedback.end(); }, -0.95f},
        {"chorusRate", 8.0f, [&] { return m.chorus.rate.start(); }, 8.0f},
        {"phaserOrder", 0.0f, [&] { return m.phaser.order.get(); }, 1.0f},
        {"phaserOrder", 5.7f, [&] { return (float)m.phaser.stageCount.load(); }, 5.0f},
        {"delayFeedback", 1.0f, [&] { return m.delay.feedback.start(); }, 0.95f},
        {"delayPingPong", 0.6f, [&] { return m.delay.pingPong.get() ? 1.0f : 0.0f; }, 1.0f},
        {"reverbTail", 15.0f, [&] { return m.reverb.tail.start(); }, 10.0f},
        {"reverbPreDelayRange", 250.0f, [&] { return m.reverb.preDelay.end(); }, 100.0f},
        {"compressorMix", -1.0f, [&] { return m.compressor.frame.mix.start(); }, 0.0f},
        {"limiterRelease", 500.0f, [&] { return m.limiter.release.start(); }, 100.0f},
        {"telephonePeak", 150.0f, [&] { return m.telephone.peak.start(); }, 100.0f},
        {"spreadFollow", 1.9f, [&] { return (float)m.spread.frame.follow.get(); }, 1.0f},
        {"limiterFollow", 5.0f, [&] { return (float)m.limiter.frame.follow.get(); }, 2.0f},
        {"gateFollow", -1.0f, [&] { return (float)m.gate.frame.follow.get(); }, 0.0f},
        {"sidechainFollow", 2.4f, [&] { return (float)m.sidechain.frame.follow.get(); }, 2.0f},
    };
    for (const auto& c : cases)
    {
        // The current value is read before the push, so a NaN case expects whatever was already
        // stored.
        const float expected = std::isnan (c.value) ? c.stored() : c.expected; // NaN leaves the value alone
        pushParameterToEngine (engine, findParameterIndex (c.id), c.value);
        EXPECT_EQ (c.stored(), expected) << c.id << " <- " << c.value;
    }
}

TEST (ParameterPush, ReverbShapeIgnoresMovesOfAThousandthOrLess)
{
    ProcessorHarness harness;
    auto& engine = harness.processor.stutterEngine;
    auto& reverb = engine.modules.reverb;
    engine.setReverbDiffuse (40.0f);
    // Clears the flag so that the checks below see only what the setter itself sets.
    reverb.needsRecompute.store (false);

    // A move of 0.0005 is within the 0.001 threshold, so neither the value nor the recompute flag
    // changes; 40.01 moves by 0.01 and does both.
    engine.setReverbDiffuse (40.0005f);
    EXPECT_EQ (reverb.diffusion.start(), 40.0f);
    EXPECT_FALSE (reverb.needsRecompute.load());

    engine.setReverbDiffuse (40.01f);
    EXPECT_EQ (reverb.diffusion.start(), 40.01f);
    EXPECT_TRUE (reverb.needsRecompute.load());
}

TEST (ParameterPush, ListenerPushesOnlyTheParameterThatChanged)
{
    ProcessorHarness harness;
    auto& engine = harness.processor.stutterEngine;
    // Puts the engine out of step with the tree on purpose, so any full push would show up as a
    // restored -30.
    engine.setGateThresholdRange (-50.0f); // differs from the tree's -30 until the next full push

    harness.set ("gateMix", 25.0f);
    harness.set ("input", 3.0f);
    EXPECT_EQ (engine.modules.gate.frame.mix.start(), 25.0f);
    EXPECT_EQ (harness.processor.inputGainDb.load(), 3.0f);
    // Changing gateMix and input left the threshold range alone, so only those two parameters were
    // pushed.
    EXPECT_EQ (engine.modules.gate.threshold.end(), -50.0f);

    // prepareToPlay does a full push, which brings the range back to the tree's -30.
    harness.processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (engine.modules.gate.threshold.end(), -30.0f);
}

TEST (ParameterPush, FullPushRestoresEveryEngineValue)
{
    ProcessorHarness harness;
    harness.set ("telephoneFollow", 1.0f);
    harness.set ("chorusDepthRange", 80.0f);
    harness.set ("output", -6.0f);

    auto& m = harness.processor.stutterEngine.modules;
    // Changes engine and gain state behind the tree's back; the full push below must undo each
    // change, so pingPong goes back to the tree's value, which reads false.
    m.telephone.frame.follow.set (0.0f);
    m.chorus.depth.setEnd (0.0f);
    m.delay.pingPong.set (1.0f);
    harness.processor.outputGainDb.store (0.0f);

    harness.processor.updateEngineFromParameters();
    EXPECT_EQ (m.telephone.frame.follow.get(), 1);
    EXPECT_EQ (m.chorus.depth.end(), 80.0f);
    EXPECT_FALSE (m.delay.pingPong.get());
    EXPECT_EQ (harness.processor.outputGainDb.load(), -6.0f);
}
