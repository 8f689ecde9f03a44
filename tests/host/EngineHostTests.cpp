/*
 * Loads the plug-in's bundle through the host layer and renders audio in 512-sample blocks at 48
 * kHz under a scripted play head. One test feeds seeded noise and checks, cycle by cycle, that the
 * slice is passed on live and its start is then replayed. The other moves every module parameter
 * to a value picked by sweepingValue from the generated parameter table. It then renders a minute
 * of full-scale noise across a tempo change, requiring every sample to be finite and the peak to
 * stay bounded.
 */
#include "HostedPlugin.h"
#include "SweepingValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// Seed 11 makes the noise identical on every run; nextFloat() - 0.5 keeps samples in [-0.5, 0.5).
juce::AudioBuffer<float> noise (int length)
{
    juce::Random random (11);
    juce::AudioBuffer<float> buffer (2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
    return buffer;
}
} // namespace

TEST (HostedEngine, RepeatsTheCapturedSliceInTempo)
{
    auto plugin = loadKelvane (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    ScriptedPlayHead playHead; // 120 BPM, playing: an 18,000-sample slice in a 24,000-sample cycle
    // Two 24,000-sample cycles plus one block, 48,512 samples: the latest sample checked is 24000
    // + 18000 + 5000 = 47000, which lies inside.
    const auto input = noise (2 * 24000 + 512);
    juce::AudioBuffer<float> audio;
    // renderInBlocks leaves its result in audio, so the untouched input is kept for comparison.
    audio.makeCopyOf (input);
    renderInBlocks (*plugin, audio, 512, playHead);

    for (int c = 0; c < 2; ++c)
    {
        for (int cycleStart : {0, 24000})
        {
            SCOPED_TRACE (testing::Message() << "channel " << c << ", cycle at " << cycleStart);
            EXPECT_EQ (audio.getSample (c, cycleStart), 0.0f); // every cycle fades in from silence
            for (int i : {1000, 9000, 17000})                  // recorded slice, passed on live
                EXPECT_NEAR (audio.getSample (c, cycleStart + i), input.getSample (c, cycleStart + i), 1.0e-6f);
            // The replay starts 18,000 samples into each cycle, so output at 18000 + 3000 = 21000
            // must equal input at 3000.
            for (int i : {1000, 3000, 5000}) // the replay repeats the slice's start
                EXPECT_NEAR (audio.getSample (c, cycleStart + 18000 + i), input.getSample (c, cycleStart + i), 1.0e-6f);
        }
    }
}

namespace
{
// One table row as the host side needs it: the id as a string, its range, and its module; rows
// with a negative module are skipped below.
struct HostedRow
{
    const char* id;
    float min, max;
    int module;
};

// Every parameter's id, range and module, straight from the table the plug-in is built from.
#define KELVANE_HOSTED_ROW(id, name, kind, min, max, step, def, module, twin) {#id, min, max, module},
// The macro turns each row of the parameter table into one aggregate, stringising the id and
// dropping the name, kind, step, default and twin columns.
constexpr HostedRow hostedRows[] = {
#include "ParameterTable.generated.inc"
    KELVANE_PARAMETER_ROWS (KELVANE_HOSTED_ROW)};
#undef KELVANE_HOSTED_ROW
} // namespace

TEST (HostedEngine, EveryModuleSweepingForAMinuteOfNoiseStaysFiniteAndBounded)
{
    auto plugin = loadKelvane (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    int switchedOn = 0;
    for (const auto& row : hostedRows)
    {
        if (row.module < 0)
            continue;
        auto* parameter = findHostedParameter (*plugin, row.id);
        ASSERT_NE (parameter, nullptr) << row.id;
        // Parameters are notified only when the picked value differs from the current one.
        const float value = sweepingValue (row.id, parameter->getValue(), row.min, row.max);
        if (value != parameter->getValue())
            parameter->setValueNotifyingHost (value);
        // Counting module ids that end in "Mix" makes a module added to or dropped from the table
        // fail the count below.
        if (juce::String (row.id).endsWith ("Mix"))
            ++switchedOn;
    }
    EXPECT_EQ (switchedOn, 24);

    ScriptedPlayHead playHead;
    // Seed 23; each second gets fresh noise in [-1, 1).
    juce::Random random (23);
    juce::AudioBuffer<float> audio (2, 48000);
    float peak = 0.0f;
    for (int second = 0; second < 60; ++second)
    {
        playHead.bpm = second < 30 ? 120.0 : 174.0; // a tempo change half-way restarts the cycle
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
        renderInBlocks (*plugin, audio, 512, playHead);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const float y = audio.getSample (c, i);
                // The assertion stops the test at the first non-finite sample and reports where it
                // is.
                ASSERT_TRUE (std::isfinite (y)) << "second " << second << ", channel " << c << ", sample " << i;
                peak = std::max (peak, std::abs (y));
            }
    }
    EXPECT_GT (peak, 0.0f);
    EXPECT_LE (peak, 4.0f); // +12 dB: room for the share of unlimited signal the limiter's mix lets through
}
