#include "ModuleBlockRunner.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

// While the limiter reports its look-ahead, every way a block can take through the processor (processed,
// stopped, the block skipped after a tempo change, freeze, host bypass) must come out delayed by exactly that
// look-ahead, with nothing dropped, repeated or zeroed at the switches between them.

namespace
{
constexpr int lookAhead = 96; // 2 ms at 48 kHz

enum class Step
{
    play,
    stop,
    bypass,
    tempoChange,
    freeze
};

struct PathCase
{
    const char* name;
    std::vector<Step> steps; // one per block
    int blockSize;
};

float testSignal (int channel, int i)
{
    return 0.1f * std::sin (0.031f * (float) i + 0.7f * (float) channel) + 0.05f * std::sin (0.0023f * (float) i);
}

// A processor whose engine passes audio through while playing (the slice fills the whole cycle, so nothing is
// replayed or faded) and whose limiter is active but never limits this quiet signal.
void configurePassThrough (ProcessorHarness& h, float mix)
{
    h.set ("stutterTimeBpm", 16.0f);
    h.set ("refreshTimeBpm", 16.0f);
    h.set ("limiterMix", 50.0f);
    h.set ("mix", mix);
}

juce::AudioBuffer<float> runSteps (ProcessorHarness& h, const PathCase& c)
{
    const int total = (int) c.steps.size() * c.blockSize;
    auto audio = ProcessorHarness::makeSignal (2, total, testSignal);
    juce::MidiBuffer midi;
    for (size_t b = 0; b < c.steps.size(); ++b)
    {
        const Step step = c.steps[b];
        h.playHead.playing = step != Step::stop;
        if (step == Step::tempoChange)
            h.playHead.bpm += 1.0;
        if (step == Step::freeze)
        {
            // Freeze starts at the latest block's time; a host looping back half a block before it makes the
            // first half of the block (and the look-ahead) stand for input from before the freeze start.
            if (! h.processor.isFreezeEnabled())
                h.processor.setFreezeEnabled (true);
            h.playHead.timeInSamples = h.processor.freezeStartSample.load() - c.blockSize / 2;
        }
        else if (h.processor.isFreezeEnabled())
        {
            h.processor.setFreezeEnabled (false);
        }

        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, (int) b * c.blockSize, c.blockSize);
        if (step == Step::bypass)
            h.processor.processBlockBypassed (block, midi);
        else
            h.processor.processBlock (block, midi);
        h.playHead.timeInSamples += c.blockSize;
    }
    return audio;
}
} // namespace

TEST (LatencyPaths, EveryPathIsTheInputDelayedByTheLookAhead)
{
    using S = Step;
    const PathCase cases[] = {
        { "playing", { S::play, S::play, S::play, S::play }, 512 },
        { "stopped", { S::stop, S::stop, S::stop, S::stop }, 512 },
        { "tempo change", { S::play, S::play, S::tempoChange, S::play, S::play }, 512 },
        { "bypass", { S::play, S::play, S::bypass, S::bypass, S::play, S::play }, 512 },
        { "start and stop", { S::stop, S::play, S::play, S::stop, S::play, S::stop, S::stop }, 512 },
        { "edges in blocks shorter than the look-ahead",
          { S::stop, S::stop, S::stop, S::stop, S::play, S::play, S::stop, S::play, S::stop, S::stop, S::stop, S::stop,
            S::bypass, S::play, S::play, S::play, S::play },
          40 },
        { "freeze", { S::play, S::play, S::freeze, S::freeze, S::play }, 512 },
        { "freeze in short blocks", { S::play, S::play, S::freeze, S::freeze, S::freeze, S::play }, 40 },
    };

    for (const auto& c : cases)
    {
        for (const float mix : { 0.0f, 50.0f, 100.0f })
        {
            ProcessorHarness h (48000.0, c.blockSize);
            configurePassThrough (h, mix);
            ASSERT_EQ (h.processor.stutterEngine.getLatencySamples(), lookAhead);
            h.processor.prepareToPlay (48000.0, c.blockSize);

            const auto out = runSteps (h, c);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < out.getNumSamples(); ++i)
                {
                    const float expected = i < lookAhead ? 0.0f : testSignal (ch, i - lookAhead);
                    ASSERT_NEAR (out.getSample (ch, i), expected, 1.0e-6f)
                        << c.name << ", mix " << mix << ", channel " << ch << ", sample " << i;
                }
        }
    }
}

TEST (LatencyPaths, ProcessedAudioStillInTheLookAheadIsPlayedOutAfterStop)
{
    // With a repeating slice, the processed audio differs from the input; what the limiter holds when the
    // transport stops must come out before the raw input does.
    ProcessorHarness h (48000.0, 512);
    h.set ("limiterMix", 50.0f);
    h.set ("stutterTimeBpm", 0.0f); // 1/128 triplet: a short slice replayed many times
    const int blocks = 8;
    auto audio = ProcessorHarness::makeSignal (2, blocks * 512, testSignal);
    auto reference = audio;

    ProcessorHarness playing (48000.0, 512);
    playing.set ("limiterMix", 50.0f);
    playing.set ("stutterTimeBpm", 0.0f);
    playing.render (reference); // the same input, never stopped

    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        h.playHead.playing = b < blocks / 2;
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, b * 512, 512);
        h.processor.processBlock (block, midi);
        h.playHead.timeInSamples += 512;
    }

    const int stopAt = blocks / 2 * 512;
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = stopAt; i < stopAt + lookAhead; ++i)
            ASSERT_NEAR (audio.getSample (ch, i), reference.getSample (ch, i), 1.0e-6f) << "pending sample " << i;
        for (int i = stopAt + lookAhead; i < audio.getNumSamples(); ++i)
            ASSERT_NEAR (audio.getSample (ch, i), testSignal (ch, i - lookAhead), 1.0e-6f) << "stopped sample " << i;
    }
}

TEST (LatencyPaths, LimiterSwitchedBackOnStartsFromAnEmptyLookAhead)
{
    ProcessorHarness h (48000.0, 512);
    h.set ("limiterMix", 50.0f);
    auto loud = ProcessorHarness::makeSignal (2, 2048, [] (int, int) { return 0.5f; });
    h.render (loud);

    h.set ("limiterFollow", 2.0f); // Inactive: no look-ahead, nothing delayed
    auto quiet = ProcessorHarness::makeSignal (2, 1024, [] (int, int) { return 0.0f; });
    h.render (quiet);
    EXPECT_EQ (h.processor.stutterEngine.getLatencySamples(), 0);

    h.set ("limiterFollow", 0.0f);
    auto next = ProcessorHarness::makeSignal (2, 512, [] (int, int) { return 0.0f; });
    h.render (next);
    EXPECT_EQ (h.processor.stutterEngine.getLatencySamples(), lookAhead);
    for (int i = 0; i < lookAhead; ++i)
        ASSERT_EQ (next.getSample (0, i), 0.0f) << "old look-ahead audio at " << i;
}

TEST (SaturationModule, ItsDelayIsReportedAndTheGlobalDryPathFollowsIt)
{
    // The slice is longer than the cycle, so the engine passes the input straight to its chain; the saturation
    // at mix 0 returns it 32 samples late, the limiter at mix 0 adds its look-ahead.
    struct Case
    {
        bool limiter;
        int latency;
    };
    const auto input = steppedTones (2, 4096);
    for (const auto& c : {Case{false, 32}, Case{true, 96 + 32}})
        for (const float mix : {0.0f, 30.0f, 100.0f})
        {
            ProcessorHarness harness;
            for (const auto& [id, value] : std::vector<std::pair<const char*, float>>{{"stutterSync", 0.0f},
                                                                                      {"stutterTimeFree", 10000.0f},
                                                                                      {"refreshSync", 0.0f},
                                                                                      {"refreshTimeFree", 500.0f},
                                                                                      {"saturationDrive", 60.0f},
                                                                                      {"saturationMix", 0.0f}})
                harness.set (id, value);
            if (c.limiter)
            {
                harness.set ("limiterThreshold", -12.0f);
                harness.set ("limiterMix", 0.0f);
            }
            harness.set ("mix", mix);
            auto audio = input;
            harness.render (audio);
            ASSERT_EQ (harness.processor.getLatencySamples(), c.latency);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < input.getNumSamples(); ++i)
                    ASSERT_EQ (audio.getSample (ch, i), i < c.latency ? 0.0f : input.getSample (ch, i - c.latency))
                        << "limiter " << c.limiter << ", mix " << mix << ", sample " << i;

            // Inactive, the saturation delays nothing.
            harness.set ("saturationFollow", 2.0f);
            harness.render (audio);
            EXPECT_EQ (harness.processor.getLatencySamples(), c.latency - 32);
        }
}
