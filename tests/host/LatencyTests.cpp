#include "HostedPlugin.h"

#include <gtest/gtest.h>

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
