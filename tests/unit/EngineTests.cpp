/*
 * Engine-level tests. They cover slice and cycle lengths from tempo divisions or milliseconds, a
 * sample-for-sample match with the plain ReferenceRepeater model, and stopped or changing
 * transport. Further tests cover invalid preparation, capture capacity, channels beyond the
 * prepared count, progress displays with and without limiter latency, audio-thread allocation
 * under AllocationGuard, independence from block size, and the tempo the delay module receives.
 * runEngine cuts a buffer into blocks that are views on the same memory. The engine's slice and
 * cycle state therefore carries across calls as it would in a host, and results can be compared
 * directly with a copy processed another way.
 */
#include "AllocationGuard.h"
#include "ParameterPush.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
StutterEngine& engineOf (ProcessorHarness& harness) { return harness.processor.stutterEngine; }

// The seed can be changed to build a second, different input, as the transport test does with seed
// 9.
juce::AudioBuffer<float> noise (int channels, int length, juce::int64 seed = 7)
{
    juce::Random random (seed);
    return ProcessorHarness::makeSignal (channels, length,
                                         [&random] (int, int) { return random.nextFloat() * 2.0f - 1.0f; });
}

// Feeds `audio` through the engine alone (no gains, no mix) in blocks.
void runEngine (StutterEngine& engine, juce::AudioBuffer<float>& audio, int blockSize, float bpm = 120.0f,
                bool playing = true)
{
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int length = juce::jmin (blockSize, audio.getNumSamples() - start);
        // Refers to the channels of `audio` from `start` onward without copying, so the engine
        // processes `audio` in place.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);
        engine.process (block, bpm, playing);
    }
}

juce::AudioBuffer<float> copyOf (const juce::AudioBuffer<float>& source)
{
    juce::AudioBuffer<float> copy;
    copy.makeCopyOf (source);
    return copy;
}

void expectIdentical (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    // ASSERT stops at the first mismatch and reports its channel and sample, so a failure is not
    // followed by thousands of repeated messages.
    ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels());
    ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());
    for (int c = 0; c < expected.getNumChannels(); ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (actual.getSample (c, i), expected.getSample (c, i)) << "channel " << c << " sample " << i;
}

// Capture and repeat written out plainly from the block road: record the slice at each cycle start, replay it
// to the cycle's end, fade the slice edges (sine in, cosine out) and the last samples of the cycle.
class ReferenceRepeater
{
public:
    // One slice-long capture buffer per channel, allocated once.
    ReferenceRepeater (int sliceLength, int cycleLength, int fadeSamples, int channels)
        : slice (sliceLength), cycle (cycleLength), fade (fadeSamples),
          capture ((size_t)channels, std::vector<float> ((size_t)sliceLength))
    {
    }

    void process (juce::AudioBuffer<float>& audio)
    {
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            // At the end of a cycle all three positions reset, so the next cycle records a fresh
            // slice.
            if (cyclePos >= cycle)
                cyclePos = writePos = readPos = 0;
            // The replay wraps to the slice start, so a short slice plays several times within one
            // cycle.
            if (readPos >= slice)
                readPos = 0;
            // The first `slice` samples of each cycle are recorded and passed through live; the
            // rest of the cycle replays them.
            const bool recording = writePos < slice;
            const int slicePos = recording ? writePos : readPos;
            for (int c = 0; c < audio.getNumChannels(); ++c)
            {
                float y = recording ? audio.getSample (c, i) : capture[(size_t)c][(size_t)readPos];
                if (recording)
                    capture[(size_t)c][(size_t)writePos] = y;
                // Fades apply only when the slice is shorter than the cycle. Otherwise every
                // sample is live and unfaded: slice 24000 in an 18000 cycle records for the whole
                // cycle.
                if (slice < cycle)
                {
                    y = y * sliceGain (slicePos);
                    // The end-of-cycle fade applies only to replayed samples in the last `fade`
                    // samples of the cycle: with cycle 24000 and fade 720, from cycle position
                    // 23281 onward.
                    if (!recording && cyclePos > cycle - fade)
                        y = y * std::cos (clamp01 ((float)(cyclePos - (cycle - fade)) / (float)fade) * halfPi);
                }
                audio.setSample (c, i, y);
            }
            (recording ? writePos : readPos) += 1;
            ++cyclePos;
        }
    }

private:
    static constexpr float halfPi = 1.5707964f;
    static float clamp01 (float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

    // The fade-in test comes first, so in a slice shorter than two fades it wins: for slice 500
    // with fade 720, every position uses the sine.
    float sliceGain (int pos) const
    {
        if (pos < fade)
            return std::sin (clamp01 ((float)pos / (float)fade) * halfPi);
        if (pos > slice - fade)
            return std::cos (clamp01 ((float)(pos - (slice - fade)) / (float)fade) * halfPi);
        return 1.0f;
    }

    int slice, cycle, fade;
    std::vector<std::vector<float>> capture;
    int cyclePos = 0, writePos = 0, readPos = 0;
};
} // namespace

TEST (EngineCycle, LengthsFromDivisionsAndMilliseconds)
{
    struct Case
    {
        double sampleRate;
        bool sync;
        float stutterDivisionOrMs, refreshDivisionOrMs;
        int stutterLength, refreshLength, fadeLength;
    };
    // At 120 BPM a dotted eighth is 0.375 s, 18000 samples at 48 kHz, and a quarter is 24000. The
    // fade is 15 ms: 720 at 48 kHz, trunc(661.5) = 661 at 44.1 kHz and 120 at 8 kHz. 5 ms at 44.1
    // kHz truncates 220.5 to 220.
    const Case cases[] = {
        {48000.0, true, 14, 16, 18000, 24000, 720},   // defaults: 1/8 D and 1/4
        {44100.0, true, 14, 16, 16537, 22050, 661},   // trunc (0.375 s * 44100)
        {48000.0, true, 0, 22, 500, 192000, 720},     // 1/128 T and 2 BARS
        {48000.0, true, 10, 21, 6000, 96000, 720},    // 1/16 and 1 BAR
        {44100.0, false, 5, 10000, 220, 441000, 661}, // milliseconds
        {8000.0, false, 375, 500, 3000, 4000, 120},
    };
    for (const auto& c : cases)
    {
        ProcessorHarness harness (c.sampleRate);
        harness.set ("stutterSync", c.sync ? 1.0f : 0.0f);
        harness.set ("refreshSync", c.sync ? 1.0f : 0.0f);
        harness.set (c.sync ? "stutterTimeBpm" : "stutterTimeFree", c.stutterDivisionOrMs);
        harness.set (c.sync ? "refreshTimeBpm" : "refreshTimeFree", c.refreshDivisionOrMs);
        harness.processor.prepareToPlay (c.sampleRate, 512);

        const auto& engine = engineOf (harness);
        EXPECT_EQ (engine.getStutterLength(), c.stutterLength) << c.sampleRate << " " << c.stutterDivisionOrMs;
        EXPECT_EQ (engine.getRefreshLength(), c.refreshLength) << c.sampleRate << " " << c.refreshDivisionOrMs;
        EXPECT_EQ (engine.getFadeLength(), c.fadeLength) << c.sampleRate;
        // The capture always holds 12 seconds at the prepared rate.
        EXPECT_EQ (engine.getCaptureCapacity(), (int)(c.sampleRate * 12.0));
    }
}

TEST (EngineCycle, MatchesReferenceModelSampleForSample)
{
    struct Case
    {
        float stutterDivision, refreshDivision;
        int slice, cycle;
        int blockSize;
    };
    const Case cases[] = {
        {14, 16, 18000, 24000, 512}, // defaults: one replay of 6,000 samples
        {10, 16, 6000, 24000, 512},  // a slice replayed three times
        {16, 14, 24000, 18000, 480}, // slice longer than the cycle: live and unfaded
        {0, 3, 500, 1000, 64},       // slice shorter than two fades
    };
    for (const auto& c : cases)
    {
        ProcessorHarness harness;
        harness.set ("stutterTimeBpm", c.stutterDivision);
        harness.set ("refreshTimeBpm", c.refreshDivision);
        harness.processor.prepareToPlay (48000.0, c.blockSize);

        // Three of the longer lengths plus an odd remainder cover several cycles and end partway
        // through a block.
        auto audio = noise (2, 3 * juce::jmax (c.slice, c.cycle) + 1234);
        auto expected = copyOf (audio);
        // 720 is the engine's 48 kHz fade length, checked in LengthsFromDivisionsAndMilliseconds.
        ReferenceRepeater (c.slice, c.cycle, 720, 2).process (expected);
        runEngine (engineOf (harness), audio, c.blockSize);

        SCOPED_TRACE (testing::Message() << "slice " << c.slice << " cycle " << c.cycle);
        expectIdentical (audio, expected);
    }
}

TEST (EngineCycle, ShortSliceReplaysThreeTimesEachFaded)
{
    ProcessorHarness harness;
    harness.set ("stutterTimeBpm", 10); // 6,000 samples in a 24,000-sample cycle
    harness.processor.prepareToPlay (48000.0, 512);

    // A constant 1 makes each output sample equal to the gain applied at that point.
    auto audio = ProcessorHarness::makeSignal (1, 30000, [] (int, int) { return 1.0f; });
    runEngine (engineOf (harness), audio, 512);

    // With a 6000-sample slice, replays start every 6000 samples; 24000 is the start of the second
    // cycle.
    for (int segmentStart : {0, 6000, 12000, 18000, 24000})
    {
        EXPECT_EQ (audio.getSample (0, segmentStart), 0.0f) << segmentStart;         // faded in from silence
        EXPECT_EQ (audio.getSample (0, segmentStart + 3000), 1.0f) << segmentStart;  // untouched middle
        EXPECT_LT (audio.getSample (0, segmentStart + 5999), 0.01f) << segmentStart; // faded out
        EXPECT_GT (audio.getSample (0, segmentStart + 5999), 0.0f) << segmentStart;  // but never to zero
    }
    // The end-of-cycle fade comes on top of the last replay's own fade-out.
    EXPECT_LT (audio.getSample (0, 23500), audio.getSample (0, 5500));
}

TEST (EngineTransport, StoppedTransportOutputsInputExactly)
{
    // Without a look-ahead to keep aligned (the latency paths have their own tests).
    ProcessorHarness harness;
    for (const char* mix : {"gateMix", "reverbMix"})
        harness.set (mix, 50.0f);
    harness.processor.prepareToPlay (48000.0, 512);
    ASSERT_TRUE (engineOf (harness).isModuleActive (FxModuleId::gate));

    auto audio = noise (2, 4096);
    // The engine first runs while playing, so it has state to discard when the transport stops.
    runEngine (engineOf (harness), audio, 512, 120.0f, true); // play, then stop
    auto input = noise (2, 4096, 9);
    auto output = copyOf (input);
    runEngine (engineOf (harness), output, 512, 120.0f, false);
    expectIdentical (output, input);
    EXPECT_EQ (engineOf (harness).stutterProgressDisplay.load(), 0.0f);
}

TEST (EngineTransport, TempoChangeSkipsOneBlockThenRestarts)
{
    struct Case
    {
        float secondBpm;
        bool restarts;
    };
    // Tempos of 0, negative or NaN do not restart the cycle, and the block runs on as before.
    const Case cases[] = {{120.004f, false}, {120.01f, true}, {119.999f, true},
                          {0.0f, false},     {-5.0f, false},  {std::nanf (""), false}};
    for (const auto& c : cases)
    {
        ProcessorHarness harness;
        auto& engine = engineOf (harness);
        const auto input = noise (2, 3 * 512);
        auto audio = copyOf (input);
        juce::AudioBuffer<float> blocks[3];
        for (int b = 0; b < 3; ++b)
            blocks[b] = juce::AudioBuffer<float> (audio.getArrayOfWritePointers(), 2, b * 512, 512);

        engine.process (blocks[0], 120.0f, true);
        const float progressAfterFirst = engine.getRefreshProgress();
        engine.process (blocks[1], c.secondBpm, true);
        SCOPED_TRACE (testing::Message() << "second block at " << c.secondBpm << " BPM");
        if (c.restarts)
        {
            EXPECT_EQ (engine.getRefreshProgress(), progressAfterFirst); // the block was left alone
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (audio.getSample (0, 512 + i), input.getSample (0, 512 + i));
        }
        else
        {
            EXPECT_GT (engine.getRefreshProgress(), progressAfterFirst);
        }

        // An unusable second tempo is replaced by 120 for the third block, so that block is not a
        // tempo change.
        engine.process (blocks[2], std::isnan (c.secondBpm) || c.secondBpm <= 0.0f ? 120.0f : c.secondBpm, true);
        // A restarted cycle fades in from silence at the block's first sample; a running one is mid-slice.
        if (c.restarts)
            EXPECT_EQ (audio.getSample (0, 1024), 0.0f);
        else
            EXPECT_EQ (audio.getSample (0, 1024), input.getSample (0, 1024));
    }
}

TEST (EngineTransport, StartAtNewTempoSkipsFirstBlockAndRestartsOnSecond)
{
    ProcessorHarness harness;
    auto& engine = engineOf (harness);
    const auto input = noise (1, 1024);
    auto audio = copyOf (input);
    juce::AudioBuffer<float> first (audio.getArrayOfWritePointers(), 1, 0, 512);
    juce::AudioBuffer<float> second (audio.getArrayOfWritePointers(), 1, 512, 512);

    // 128 BPM differs from the tempo the harness started with, so the first block passes through
    // untouched and the second restarts the cycle.
    engine.process (first, 128.0f, true);
    engine.process (second, 128.0f, true);

    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (audio.getSample (0, i), input.getSample (0, i)) << i;
    EXPECT_EQ (audio.getSample (0, 512), 0.0f);
    // 60/128 * 0.75 s at 48 kHz = 16875 samples.
    EXPECT_EQ (engine.getStutterLength(), (int)(60.0f / 128.0f * 0.75f * 48000.0f)); // 16,875
}

TEST (EnginePreparation, UnpreparedEnginePassesAudioThrough)
{
    struct Case
    {
        const char* what;
        bool prepare;
        double sampleRate;
        juce::uint32 channels;
    };
    // Each spec is invalid or missing, so the engine must stay unprepared and leave audio
    // untouched.
    const Case cases[] = {{"never prepared", false, 0.0, 0},
                          {"zero sample rate", true, 0.0, 2},
                          {"negative sample rate", true, -44100.0, 2},
                          {"no channels", true, 48000.0, 0},
                          {"NaN sample rate", true, std::nan (""), 2}};
    for (const auto& c : cases)
    {
        BNKelvaneAudioProcessor processor;
        processor.apvts.getParameter ("gateMix")->setValueNotifyingHost (0.5f);
        // A standalone engine bound to the processor's parameters: gateMix is off its default, yet
        // no module may switch on without a valid prepare.
        StutterEngine engine (makeEngineParameterBinding (processor.apvts));
        if (c.prepare)
            engine.prepare ({c.sampleRate, 512, c.channels});

        const auto input = noise (2, 2048);
        auto audio = copyOf (input);
        runEngine (engine, audio, 512);
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (engine.isPrepared());
        EXPECT_FALSE (engine.isModuleActive (FxModuleId::gate));
        EXPECT_EQ (engine.getLatencySamples(), 0);
        expectIdentical (audio, input);
    }
}

TEST (EnginePreparation, PreparingAgainAfterAnInvalidSpecRecovers)
{
    ProcessorHarness harness;
    auto& engine = engineOf (harness);
    // An invalid spec followed by a valid one restores the 48 kHz lengths.
    engine.prepare ({0.0, 512, 2});
    engine.prepare ({48000.0, 512, 2});
    EXPECT_TRUE (engine.isPrepared());
    EXPECT_EQ (engine.getStutterLength(), 18000);
}

TEST (EngineCapture, SliceLongerThanCaptureIsCutToCapacityWithoutAllocating)
{
    ProcessorHarness harness;
    // Two bars at 30 BPM are 8 beats of 2 s, 768000 samples, longer than the 576000-sample
    // capture.
    harness.set ("stutterTimeBpm", 22); // 2 bars: 16 s at 30 BPM
    harness.set ("refreshTimeBpm", 22);
    auto& engine = engineOf (harness);
    const int capacity = engine.getCaptureCapacity();

    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    // The first block at 30 BPM is a tempo change and is skipped; the restart happens in the
    // guarded block.
    engine.process (block, 30.0f, true); // tempo change: skipped, restart pending
    {
        AllocationGuard guard;
        engine.process (block, 30.0f, true);
        EXPECT_EQ (guard.allocations(), 0u);
        EXPECT_EQ (guard.deallocations(), 0u);
    }
    EXPECT_EQ (engine.getStutterLength(), capacity);
    EXPECT_EQ (engine.getRefreshLength(), 768000);
    EXPECT_EQ (engine.getCaptureCapacity(), capacity);

    // The same holds below 1 BPM, where the tempo is taken as 1 BPM.
    engine.process (block, 0.5f, true);
    engine.process (block, 0.5f, true);
    EXPECT_EQ (engine.getStutterLength(), capacity);
}

TEST (EngineChannels, ExtraChannelsBeyondThePreparedOnesPassThrough)
{
    // Prepared for one channel, so the second channel of the two-channel buffer must pass
    // unchanged.
    ProcessorHarness harness (48000.0, 512, 1);
    auto& engine = engineOf (harness);
    const auto input = noise (2, 512);
    auto audio = copyOf (input);
    engine.process (audio, 120.0f, true);
    EXPECT_EQ (audio.getSample (0, 0), 0.0f); // channel 0 is captured and faded in
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (audio.getSample (1, i), input.getSample (1, i));
}

TEST (EngineProgress, DisplayFollowsTheCycleAndClearsOnStop)
{
    ProcessorHarness harness;
    auto& engine = engineOf (harness);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    // 40 blocks of 512 are 20480 samples.
    for (int b = 0; b < 40; ++b) // 20,480 samples: past the 18,000-sample slice
        engine.process (block, 120.0f, true);

    // Without latency the display shows the last processed sample: cycle sample 20,479, replay sample 2,479.
    EXPECT_FLOAT_EQ (engine.refreshProgressDisplay.load(), 20479.0f / 24000.0f);
    EXPECT_FLOAT_EQ (engine.stutterProgressDisplay.load(), 2479.0f / 18000.0f);

    engine.process (block, 120.0f, false);
    EXPECT_EQ (engine.refreshProgressDisplay.load(), 0.0f);
    EXPECT_EQ (engine.stutterProgressDisplay.load(), 0.0f);
}

TEST (EngineProgress, DisplayRunsBehindByTheLimiterLatency)
{
    ProcessorHarness harness;
    harness.set ("limiterMix", 50.0f);
    harness.processor.prepareToPlay (48000.0, 512);
    auto& engine = engineOf (harness);
    // The active limiter reports 96 samples of latency, 2 ms at 48 kHz.
    ASSERT_EQ (engine.getLatencySamples(), 96);

    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    for (int b = 0; b < 40; ++b)
        engine.process (block, 120.0f, true);
    EXPECT_FLOAT_EQ (engine.refreshProgressDisplay.load(), (20479.0f - 96.0f) / 24000.0f);
    EXPECT_FLOAT_EQ (engine.stutterProgressDisplay.load(), (2479.0f - 96.0f) / 18000.0f);
    // getRefreshProgress counts past the last sample, 20480, and is not delayed by latency.
    EXPECT_FLOAT_EQ (engine.getRefreshProgress(), 20480.0f / 24000.0f); // undelayed, after the last sample
}

TEST (EngineRealtime, ProcessBlockAllocatesNothingWhileParametersChangeOnTheAudioThread)
{
    ProcessorHarness harness;
    auto& processor = harness.processor;
    auto audio = noise (2, 512);
    juce::MidiBuffer midi;
    // A first block outside the guard lets any first-use work happen before counting starts.
    processor.processBlock (audio, midi);

    // Values change in the tree first (as a host sets them), then the listener runs on the audio thread.
    const std::pair<const char*, float> changes[] = {{"gateMix", 40.0f},        {"reverbTail", 5.0f},
                                                     {"phaserOrder", 4.0f},     {"sidechainFollow", 1.0f},
                                                     {"stutterTimeBpm", 10.0f}, {"mix", 80.0f}};
    for (const auto& [id, value] : changes)
    {
        auto* parameter = processor.apvts.getParameter (id);
        // setValue changes the stored value without running listeners, so parameterChanged can be
        // called by hand on the audio thread below.
        parameter->setValue (parameter->convertTo0to1 (value));
    }

    // The id strings are built before the guard so that making them is not counted.
    std::vector<std::pair<juce::String, float>> listenerCalls;
    for (const auto& [id, value] : changes)
        listenerCalls.emplace_back (id, value);

    // Starting at 1 makes the checks fail if the thread never writes the counts.
    std::size_t allocations = 1, deallocations = 1, locks = 1;
    std::thread audioThread (
        [&]
        {
            AllocationGuard guard;
            for (int block = 0; block < 50; ++block)
            {
                for (const auto& [id, value] : listenerCalls)
                    processor.parameterChanged (id, value + (float)(block % 2));
                processor.processBlock (audio, midi);
            }
            allocations = guard.allocations();
            deallocations = guard.deallocations();
            locks = guard.locks();
        });
    audioThread.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (deallocations, 0u);
    EXPECT_EQ (locks, 0u);
    // The gate change arrived on the audio thread, so it stays pending until
    // activatePendingModules.
    EXPECT_FALSE (processor.stutterEngine.isModuleActive (FxModuleId::gate)); // waits for the message thread
    processor.stutterEngine.activatePendingModules();
    EXPECT_TRUE (processor.stutterEngine.isModuleActive (FxModuleId::gate));
}

TEST (EngineChain, SplitBlocksGiveTheSameOutputAsWholeOnes)
{
    // Modules run one after another over each block; how the host cuts the stream must not matter. The limiter
    // sweeps once per block by design, so it holds one value here.
    const auto configure = [] (ProcessorHarness& h) {
        h.set ("stutterTimeBpm", 9.0f);
        h.set ("gateMix", 100.0f);
        h.set ("gateThreshold", -40.0f);
        h.set ("gateThresholdRange", -10.0f);
        h.set ("gateInputRange", 12.0f);
        h.set ("sidechainMix", 80.0f);
        h.set ("sidechainFollow", 1.0f);
        h.set ("fadeMix", 70.0f);
        h.set ("fadeVolRange", -6.0f);
        h.set ("deesserMix", 100.0f);
        h.set ("deesserThresholdRange", -45.0f);
        h.set ("deesserOutputRange", -9.0f);
        h.set ("deesserFreqRange", 2000.0f);
        h.set ("limiterMix", 100.0f);
        h.processor.prepareToPlay (48000.0, 512);
    };
    const auto input = noise (2, 6000);

    ProcessorHarness whole;
    configure (whole);
    auto expected = copyOf (input);
    runEngine (engineOf (whole), expected, 512);

    // Block sizes of 1, 7 and 64 are compared with 512, within 1e-6.
    for (const int blockSize : { 1, 7, 64 })
    {
        ProcessorHarness split;
        configure (split);
        auto actual = copyOf (input);
        runEngine (engineOf (split), actual, blockSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (actual.getSample (c, i), expected.getSample (c, i), 1.0e-6f)
                    << "blocks of " << blockSize << ", channel " << c << ", sample " << i;
    }
}

TEST (DelayModule, TheEngineHandsItTheTempoItKeeps)
{
    struct Case
    {
        float hostBpm, delaySamples;
    };
    // 330 ms at 48 kHz: 16,000 samples snapped at 120 BPM, 14,400 at 100 BPM, 15,840 unsnapped (0.5 counts as 1).
    const float inf = std::numeric_limits<float>::infinity();
    // Tempos of 0 or below, NaN and infinity are not taken, so the delay keeps the 120 BPM value.
    // 0.5 BPM leaves the time unsnapped, 330 ms = 15840 samples.
    const Case cases[] = {{100.0f, 14400.0f}, {0.5f, 15840.0f},           {0.0f, 16000.0f},
                          {-5.0f, 16000.0f},  {std::nanf (""), 16000.0f}, {inf, 16000.0f}};
    for (const auto& c : cases)
    {
        ProcessorHarness harness;
        // A refresh cycle of two bars: the glide from each restart's unsnapped delay is over before the check.
        harness.set ("refreshTimeBpm", 22.0f);
        for (const auto* id : {"delayMix", "delayMixRange"})
            harness.set (id, 100.0f);
        for (const auto* id : {"delayTime", "delayTimeRange"})
            harness.set (id, 330.0f);
        harness.processor.prepareToPlay (48000.0, 512);
        auto& engine = harness.processor.stutterEngine;
        ASSERT_TRUE (engine.isModuleActive (FxModuleId::delay));
        juce::AudioBuffer<float> block (2, 512);
        // 60 blocks at 120 BPM, then 60 at the case's tempo, each block starting with an impulse,
        // and every output sample must be finite.
        for (const float bpm : {120.0f, c.hostBpm})
            for (int b = 0; b < 60; ++b)
            {
                block.clear();
                block.setSample (0, 0, 0.5f);
                engine.process (block, bpm, true);
                for (int i = 0; i < 512; ++i)
                    ASSERT_TRUE (std::isfinite (block.getSample (0, i)) && std::isfinite (block.getSample (1, i)));
            }
        EXPECT_NEAR (engine.modules.delay.currentDelaySamples(), c.delaySamples, 0.01f) << c.hostBpm << " BPM";
    }
}
