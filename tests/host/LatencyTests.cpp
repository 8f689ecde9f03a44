#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
// Plays blocks of silence and lets the message thread run until the host sees `expected` as the plug-in's
// latency (activation and the latency notice both pass through the message thread), or gives up after 2 s.
int settledLatency (juce::AudioPluginInstance& plugin, ScriptedPlayHead& playHead, int expected)
{
    juce::AudioBuffer<float> audio (2, 512);
    for (int round = 0; round < 20 && plugin.getLatencySamples() != expected; ++round)
    {
        audio.clear();
        renderInBlocks (plugin, audio, 512, playHead);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }
    return plugin.getLatencySamples();
}
} // namespace

TEST (HostedLatency, LimiterLookAheadIsReportedOnceTheLimiterIsActive)
{
    for (const auto& [rate, lookAhead] : {std::pair{48000.0, 96}, std::pair{44100.0, 88}})
    {
        auto plugin = loadKelvane (rate, 512);
        ASSERT_NE (plugin, nullptr);
        ScriptedPlayHead playHead;
        juce::AudioBuffer<float> audio (2, 4096);
        audio.clear();
        renderInBlocks (*plugin, audio, 512, playHead);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        EXPECT_EQ (plugin->getLatencySamples(), 0) << rate;

        auto* limiterMix = findHostedParameter (*plugin, "limiterMix");
        ASSERT_NE (limiterMix, nullptr);
        limiterMix->setValueNotifyingHost (0.5f);
        EXPECT_EQ (settledLatency (*plugin, playHead, lookAhead), lookAhead) << rate;
    }
}

namespace
{
enum class HostStep
{
    play,
    stop,
    bypass,
    tempoChange
};

float hostedSignal (int channel, int i)
{
    return 0.1f * std::sin (0.031f * (float) i + 0.7f * (float) channel) + 0.05f * std::sin (0.0023f * (float) i);
}
} // namespace

// Whatever way a block takes through the loaded bundle, the host gets the input late by exactly the latency
// it was told, at every global mix, with nothing lost or doubled where one way hands over to the next. The
// engine is set to pass audio through while playing (slice as long as the cycle), so every output sample is
// the delayed input.
TEST (HostedLatency, EveryPathIsTheInputDelayedByTheReportedLatency)
{
    using S = HostStep;
    const std::pair<const char*, std::vector<HostStep>> cases[] = {
        { "playing", { S::play, S::play, S::play } },
        { "stopped", { S::stop, S::stop, S::stop } },
        { "tempo change", { S::play, S::tempoChange, S::play, S::play } },
        { "bypass", { S::play, S::bypass, S::bypass, S::play, S::play } },
        { "start and stop", { S::stop, S::play, S::stop, S::stop, S::play, S::stop } },
    };
    constexpr int blockSize = 512;
    constexpr int lookAhead = 96;

    for (const float mix : { 0.0f, 0.5f, 1.0f })
    {
        for (const auto& [name, steps] : cases)
        {
            auto plugin = loadKelvane (48000.0, blockSize);
            ASSERT_NE (plugin, nullptr);
            ScriptedPlayHead playHead;
            for (const auto* id : { "stutterTimeBpm", "refreshTimeBpm" })
                findHostedParameter (*plugin, id)->setValueNotifyingHost (16.0f / 22.0f);
            findHostedParameter (*plugin, "mix")->setValueNotifyingHost (mix);
            findHostedParameter (*plugin, "limiterMix")->setValueNotifyingHost (0.5f);
            ASSERT_EQ (settledLatency (*plugin, playHead, lookAhead), lookAhead);

            auto audio = juce::AudioBuffer<float> (2, (int) steps.size() * blockSize);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                    audio.setSample (c, i, hostedSignal (c, i));

            plugin->setPlayHead (&playHead);
            juce::MidiBuffer midi;
            for (size_t b = 0; b < steps.size(); ++b)
            {
                playHead.playing = steps[b] != S::stop;
                if (steps[b] == S::tempoChange)
                    playHead.bpm += 1.0;
                juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, (int) b * blockSize, blockSize);
                if (steps[b] == S::bypass)
                    plugin->processBlockBypassed (block, midi);
                else
                    plugin->processBlock (block, midi);
                playHead.advance (blockSize);
            }

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                    ASSERT_NEAR (audio.getSample (c, i), i < lookAhead ? 0.0f : hostedSignal (c, i - lookAhead), 1.0e-6f)
                        << name << ", mix " << mix << ", channel " << c << ", sample " << i;
        }
    }
}
