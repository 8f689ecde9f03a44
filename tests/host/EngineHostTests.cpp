#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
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
    const auto input = noise (2 * 24000 + 512);
    juce::AudioBuffer<float> audio;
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
            for (int i : {1000, 3000, 5000}) // the replay repeats the slice's start
                EXPECT_NEAR (audio.getSample (c, cycleStart + 18000 + i), input.getSample (c, cycleStart + i), 1.0e-6f);
        }
    }
}
