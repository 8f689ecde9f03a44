/*
 * Tests for the plugin processor: its identity and bus layouts, and the per-block path of input
 * gain, the stutter engine, the dry/wet mix, output gain and the RMS meters. They also check
 * real-time limits, the freeze start time, and how non-finite samples and unusable sample rates or
 * block sizes are handled. Most tests drive a ProcessorHarness, which sets parameters by id,
 * renders buffers and owns a TestPlayHead whose playing flag and time the tests change. A few
 * tests call the processor or the engine directly to build a reference to compare against.
 */
#include "AllocationGuard.h"
#include "ProcessorHarness.h"
#include "SweepingModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Test signal of amplitude 0.5 that rises 0.01 rad per sample, with the channel index as a phase
// offset so the channels differ; channel 1 starts at 0.5 * sin (1) ≈ 0.42.
float sine (int channel, int i) { return 0.5f * std::sin (0.01f * (float)i + (float)channel); }

// Uses the input's channel and sample counts, so actual must be at least as large. ASSERT_NEAR
// returns from this void helper on the first mismatch, so one bad run reports one sample rather
// than thousands.
void expectScaledCopy (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& input, float gain,
                       float tolerance = 1.0e-6f)
{
    for (int c = 0; c < input.getNumChannels(); ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (actual.getSample (c, i), input.getSample (c, i) * gain, tolerance) << c << ":" << i;
}
} // namespace

TEST (ProcessorIdentity, NameMidiAndPrograms)
{
    BNKelvaneAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Kelvane");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    // With no layout requested, the processor comes up with two input channels, i.e. stereo.
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
}

TEST (ProcessorBuses, AcceptsMatchingMonoOrStereoOnly)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    // Only a matching mono or stereo pair is accepted; mismatched pairs, surround and a disabled
    // input are all rejected.
    const Case cases[] = {
        {Set::stereo(), Set::stereo(), true},
        {Set::mono(), Set::mono(), true},
        {Set::mono(), Set::stereo(), false},
        {Set::stereo(), Set::mono(), false},
        {Set::create5point1(), Set::create5point1(), false},
        {Set::disabled(), Set::stereo(), false},
    };
    BNKelvaneAudioProcessor processor;
    for (const auto& c : cases)
    {
        // One input bus and one output bus, matching the processor's single Input and Output
        // buses.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

// Expected gains follow 10^(dB / 20): +6 dB gives 1.99526 and -6 dB gives 0.501187. The {6, 0, 6}
// case still gets both gains at 0 % mix, so the dry path is taken after the input gain. In {-24,
// 50, 24}, the -24 and +24 dB cancel to 1.0 whatever the mix, because stopped wet equals dry.
TEST (ProcessorBlockRoad, GainsAndMixFollowTheDecibelRule)
{
    struct Case
    {
        float inputDb, mix, outputDb, expectedGain;
    };
    // With the transport stopped the engine passes audio through, so only the global stages act.
    const Case cases[] = {
        {0, 100, 0, 1.0f},   {6, 100, 0, 1.99526f}, {0, 100, -6, 0.501187f}, {6, 0, 6, 1.99526f * 1.99526f},
        {-24, 50, 24, 1.0f},
    };
    for (const auto& c : cases)
    {
        // A fresh harness per case, so no state from an earlier case carries over.
        ProcessorHarness harness;
        harness.playHead.playing = false;
        harness.set ("input", c.inputDb);
        harness.set ("mix", c.mix);
        harness.set ("output", c.outputDb);
        const auto input = ProcessorHarness::makeSignal (2, 2048, sine);
        auto audio = input;
        harness.render (audio);
        SCOPED_TRACE (juce::String (c.inputDb) + " dB / " + juce::String (c.mix) + " % / " + juce::String (c.outputDb));
        expectScaledCopy (audio, input, c.expectedGain, 1.0e-5f);
    }
}

TEST (ProcessorBlockRoad, MixBlendsTheDryInputWithThePlayingEngine)
{
    // Playing, with the fade module at -6 dB and its edge fades, the engine's output differs clearly from its
    // input; the global mix then gives dry + (wet - dry) * mix / 100.
    const auto configure = [] (ProcessorHarness& harness)
    {
        harness.set ("fadeMix", 100.0f);
        harness.set ("fadeVol", -6.0f);
    };
    const auto input = ProcessorHarness::makeSignal (2, 4096, sine);

    // Reference wet signal from the engine alone, in 512-sample blocks at 120 BPM while playing.
    // The comparison below holds only if the harness renders with the same blocks, tempo and
    // playing state.
    ProcessorHarness engineOnly;
    configure (engineOnly);
    // Without an active fade module, wet would equal dry and the mix check would prove nothing.
    ASSERT_TRUE (engineOnly.processor.stutterEngine.isModuleActive (FxModuleId::fade));
    auto wet = input;
    for (int start = 0; start < 4096; start += 512)
    {
        juce::AudioBuffer<float> block (wet.getArrayOfWritePointers(), 2, start, 512);
        engineOnly.processor.stutterEngine.process (block, 120.0f, true);
    }
    float difference = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            difference = std::max (difference, std::abs (wet.getSample (c, i) - input.getSample (c, i)));
    // A peak difference above 0.2 makes sure an error in the mix formula could not hide inside the
    // 1e-6 tolerance.
    ASSERT_GT (difference, 0.2f);

    for (const float mix : {0.0f, 50.0f, 100.0f})
    {
        ProcessorHarness harness;
        configure (harness);
        harness.set ("mix", mix);
        auto audio = input;
        harness.render (audio);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4096; ++i)
            {
                const float dry = input.getSample (c, i);
                // At 0 % the output must be bit-identical to the input, not just close.
                if (mix == 0.0f)
                    ASSERT_EQ (audio.getSample (c, i), dry) << c << ":" << i;
                else
                    ASSERT_NEAR (audio.getSample (c, i), dry + (wet.getSample (c, i) - dry) * mix / 100.0f, 1.0e-6f)
                        << mix << " % at " << c << ":" << i;
            }
    }
}

TEST (ProcessorBlockRoad, GainAtOrBelowMinus100DecibelsIsSilence)
{
    ProcessorHarness harness;
    // Stores the atomic directly instead of going through the parameter tree.
    harness.processor.inputGainDb.store (-100.0f);
    auto audio = ProcessorHarness::makeSignal (2, 512, sine);
    harness.render (audio);
    // Exactly zero, not merely quiet: -100 dB as a plain gain (1e-5) would still leave about 5e-6
    // on this 0.5 sine.
    EXPECT_EQ (audio.getMagnitude (0, 512), 0.0f);
}

TEST (ProcessorBlockRoad, MetersPublishTheRmsOfEachChannel)
{
    ProcessorHarness harness;
    harness.playHead.playing = false;
    harness.set ("output", -6.0f);
    // Constant channels make the RMS equal the absolute level: 0.5 and 0.25, since the sign of
    // -0.25 drops out.
    auto audio = ProcessorHarness::makeSignal (2, 512, [] (int c, int) { return c == 0 ? 0.5f : -0.25f; });
    harness.render (audio);
    EXPECT_NEAR (harness.processor.inputRms[0].load(), 0.5f, 1.0e-6f);
    EXPECT_NEAR (harness.processor.inputRms[1].load(), 0.25f, 1.0e-6f);
    // The output meters see the -6 dB stage: 0.5 * 0.501187 ≈ 0.2506.
    EXPECT_NEAR (harness.processor.outputRms[0].load(), 0.5f * 0.501187f, 1.0e-5f);
    EXPECT_NEAR (harness.processor.outputRms[1].load(), 0.25f * 0.501187f, 1.0e-5f);
}

TEST (ProcessorBlockRoad, MonoLayoutWritesOnlyTheFirstMeter)
{
    ProcessorHarness harness (48000.0, 256, 1);
    // Sentinel value: in mono the second meter must keep it, showing it is never written.
    harness.processor.inputRms[1].store (0.75f);
    auto audio = ProcessorHarness::makeSignal (1, 256, [] (int, int) { return 0.5f; });
    harness.render (audio);
    EXPECT_NEAR (harness.processor.inputRms[0].load(), 0.5f, 1.0e-6f);
    EXPECT_EQ (harness.processor.inputRms[1].load(), 0.75f);
}

TEST (ProcessorBlockRoad, ProcessBlockAllocatesNothingAndTakesNoLock)
{
    ProcessorHarness harness;
    auto audio = ProcessorHarness::makeSignal (2, 512, sine);
    // Rendered before the guard, so any allocation on the first block is not counted.
    harness.render (audio); // first block may settle lazily built state

    AllocationGuard guard;
    // Toggling playing exercises the start and stop transitions as well as steady playing and
    // stopped blocks.
    for (bool playing : {true, false, true})
    {
        harness.playHead.playing = playing;
        harness.render (audio);
    }
    // With no play head at all, the processor must still render without allocating or locking.
    harness.processor.setPlayHead (nullptr);
    harness.render (audio);
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.deallocations(), 0u);
    EXPECT_EQ (guard.locks(), 0u);
}

TEST (ProcessorBlockRoad, EveryModuleSweepingAllocatesNothingAndTakesNoLock)
{
    ProcessorHarness harness;
    setEveryModuleSweeping (harness.processor);
    // Fixed seed so the noise, and any failure, is the same on every run.
    juce::Random random (5);
    auto audio = ProcessorHarness::makeSignal (2, 48000, [&] (int, int) { return random.nextFloat() * 2.0f - 1.0f; });
    auto firstBlock = ProcessorHarness::makeSignal (2, 512, sine);
    harness.render (firstBlock); // first block may settle lazily built state

    AllocationGuard guard;
    for (bool playing : {true, false, true})
    {
        harness.playHead.playing = playing;
        harness.render (audio);
    }
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.deallocations(), 0u);
    EXPECT_EQ (guard.locks(), 0u);
    // Sweeping every module over a second of full-scale noise must never produce NaN or infinity.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (audio.getSample (c, i))) << c << ":" << i;
}

TEST (ProcessorFreeze, StartTimeComesFromTheLatestBlockNotThePlayHead)
{
    BNKelvaneAudioProcessor unprepared;
    // With no sample rate yet, enabling freeze sets the flag but records no start time.
    unprepared.setFreezeEnabled (true);
    EXPECT_TRUE (unprepared.isFreezeEnabled());
    EXPECT_FALSE (unprepared.freezeStartKnown.load()) << "no sample rate yet: nothing to store";

    ProcessorHarness harness;
    harness.processor.setFreezeEnabled (true);
    EXPECT_FALSE (harness.processor.freezeStartKnown.load()) << "no block has told us the time yet";

    harness.playHead.timeInSamples = 96000;
    auto audio = ProcessorHarness::makeSignal (2, 512, sine);
    harness.render (audio);
    // Enabling again while already enabled records the time the rendered block reported (96000).
    // The play head was set before that block, so the value comes from the block, not from a fresh
    // query.
    harness.processor.setFreezeEnabled (true);
    EXPECT_TRUE (harness.processor.freezeStartKnown.load());
    EXPECT_EQ (harness.processor.freezeStartSample.load(), 96000.0);

    harness.processor.setFreezeEnabled (false);
    EXPECT_FALSE (harness.processor.isFreezeEnabled());
    // Disabling also forgets the stored start, so the next enable must learn it again.
    EXPECT_FALSE (harness.processor.freezeStartKnown.load());
}

TEST (ProcessorFreeze, AudioBeforeTheStoredStartLeavesTheEngineUnprocessed)
{
    // At 120 BPM the engine fades the start of every cycle in, so processed samples differ from the input there.
    struct Case
    {
        double start;
        int firstProcessed; // -1: nothing in the block is processed
    };
    // The block spans samples 0 to 511. A start at 300 leaves 0 to 299 dry; a start at or before 0
    // processes the whole block; a start at 512 or later processes none of it.
    const Case cases[] = {{300.0, 300}, {0.0, 0}, {-50.0, 0}, {512.0, -1}, {5000.0, -1}};
    for (const auto& c : cases)
    {
        ProcessorHarness harness;
        harness.processor.setFreezeEnabled (true);
        harness.processor.freezeStartSample.store (c.start);
        harness.processor.freezeStartKnown.store (true);

        const auto input = ProcessorHarness::makeSignal (2, 512, [] (int, int) { return 0.5f; });
        auto audio = input;
        harness.render (audio);

        SCOPED_TRACE (c.start);
        // A firstProcessed of -1 means the whole 512-sample block must come out unchanged.
        const int unprocessed = c.firstProcessed < 0 ? 512 : c.firstProcessed;
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < unprocessed; ++i)
                ASSERT_EQ (audio.getSample (ch, i), 0.5f) << i;
            if (c.firstProcessed >= 0)
            {
                EXPECT_LT (audio.getSample (ch, c.firstProcessed + 1), 0.5f) << "faded in by the engine";
            }
        }
    }
}

TEST (ProcessorBadInput, NonFiniteInputSamplesEnterAsSilence)
{
    // Every module sweeping but vinyl, whose noise is seeded at random, so that two processors render alike.
    auto notVinyl = [] (int module) { return module != (int)FxModuleId::vinyl; };
    // Blocks of an odd length, so that damage also falls among the last few samples of a block and on its last.
    constexpr int blockSize = 509;
    // Two identical harnesses: one gets clean input and one gets damaged input, and their outputs
    // must match.
    ProcessorHarness clean (48000.0, blockSize), damaged (48000.0, blockSize);
    setModulesSweeping (clean.processor, notVinyl);
    setModulesSweeping (damaged.processor, notVinyl);

    constexpr int length = 96000;
    auto cleanAudio = ProcessorHarness::makeSignal (2, length, sine);
    auto damagedAudio = ProcessorHarness::makeSignal (2, length, sine);
    struct Damage
    {
        int channel, start, count;
        float value;
    };
    // With blocks of 509, 2 * 509 + 506 = 1524 lands three samples before the end of the third
    // block, and 5 * 509 - 1 and 7 * 509 - 1 are the last samples of their blocks. Both denorm_min
    // and -1e-40 lie below the smallest normal float (about 1.18e-38), so these runs are
    // subnormal.
    const Damage damage[] = {
        {0, 1000, 1, std::numeric_limits<float>::quiet_NaN()},
        {1, 2 * blockSize + 506, 1, std::numeric_limits<float>::quiet_NaN()},
        {0, 5 * blockSize - 1, 1, std::numeric_limits<float>::quiet_NaN()},
        {1, 7 * blockSize - 1, 1, std::numeric_limits<float>::infinity()},
        {1, 20000, 1, std::numeric_limits<float>::infinity()},
        {0, 40000, 1, -std::numeric_limits<float>::infinity()},
        {0, 60000, 512, std::numeric_limits<float>::denorm_min()},
        {1, 60000, 512, -1.0e-40f},
    };
    // The clean run has silence where the damaged one has the bad samples.
    for (const auto& d : damage)
        for (int i = d.start; i < d.start + d.count; ++i)
        {
            damagedAudio.setSample (d.channel, i, d.value);
            cleanAudio.setSample (d.channel, i, 0.0f);
        }

    clean.render (cleanAudio);
    damaged.render (damagedAudio);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
        {
            // Matching the clean run within 1e-6 shows that each bad sample, subnormals included,
            // was replaced by zero before any module saw it.
            ASSERT_TRUE (std::isfinite (damagedAudio.getSample (c, i))) << c << ":" << i;
            ASSERT_NEAR (damagedAudio.getSample (c, i), cleanAudio.getSample (c, i), 1.0e-6f) << c << ":" << i;
        }
}

TEST (ProcessorBadInput, NonFiniteInputWhileBypassedStaysOut)
{
    // Bypassed, the engine and the dry line keep running to stay aligned, so they take the input in too. The
    // second block is bypassed and damaged; an odd block length puts the last frame outside the runs of eight.
    struct Case
    {
        int blockSize, channel, frame; // frame within the bypassed block
        float value;
    };
    // For 512, frame 7 ends the first run of eight and frame 9 falls in the second. For 509, frame
    // 508 is the last of the five frames left after 63 full runs (504 frames).
    const Case cases[] = {
        {512, 0, 7, std::numeric_limits<float>::quiet_NaN()},
        {512, 1, 9, -std::numeric_limits<float>::infinity()},
        {509, 1, 508, std::numeric_limits<float>::quiet_NaN()},
        {509, 0, 508, std::numeric_limits<float>::infinity()},
    };
    for (const auto& c : cases)
    {
        ProcessorHarness harness (48000.0, c.blockSize);
        setEveryModuleSweeping (harness.processor);
        // Nonzero latency means the damaged sample would come out in later blocks, so 24 blocks
        // are rendered and all of them are checked.
        ASSERT_GT (harness.processor.stutterEngine.getLatencySamples(), 0);
        auto audio = ProcessorHarness::makeSignal (2, c.blockSize * 24, sine);
        audio.setSample (c.channel, c.blockSize + c.frame, c.value);

        juce::MidiBuffer midi;
        for (int start = 0; start < audio.getNumSamples(); start += c.blockSize)
        {
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, c.blockSize);
            if (start == c.blockSize)
                harness.processor.processBlockBypassed (block, midi);
            else
                harness.processor.processBlock (block, midi);
            // processBlock is called directly here, so the play head time is advanced by hand, as
            // a render would otherwise do.
            harness.playHead.timeInSamples += c.blockSize;
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (audio.getSample (ch, i)))
                    << "block " << c.blockSize << ", damage at " << c.frame << ": " << ch << ":" << i;
    }
}

TEST (ProcessorBadInput, UnusableSampleRatesAndBlockSizesPassAudioThroughAndSizeNothingForThem)
{
    // The largest single allocation when prepared at 768000 Hz serves as the ceiling: no unusable
    // rate may make the processor size buffers larger than that.
    std::size_t largestAtHighestRate = 0;
    {
        BNKelvaneAudioProcessor processor;
        AllocationGuard guard;
        processor.prepareToPlay (768000.0, 512);
        largestAtHighestRate = guard.largestAllocation();
    }

    // At a rate the engine cannot use it stays out even while playing. At a usable rate with no block size it is
    // prepared but takes no module on, and passes the real blocks that come later through while stopped.
    struct Case
    {
        double rate;
        int blockSize;
        bool playing;
    };
    // 7999 and 768001 sit just outside the range the test treats as usable, whose top is 768000.
    // Non-finite, zero, negative and huge rates are also rejected. The last three cases have a
    // usable rate but no usable block size.
    const Case cases[] = {
        {0.0, 512, true},
        {-1.0, 512, true},
        {std::numeric_limits<double>::quiet_NaN(), 512, true},
        {std::numeric_limits<double>::infinity(), 512, true},
        {1.0e12, 512, true},
        {1.0, 512, true},
        {7999.0, 512, true},
        {768001.0, 512, true},
        {48000.0, 0, false},
        {48000.0, -1, false},
        {44100.0, -512, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, blocks of " + juce::String (c.blockSize));
        BNKelvaneAudioProcessor processor;
        TestPlayHead playHead;
        playHead.playing = c.playing;
        processor.setPlayHead (&playHead);
        {
            AllocationGuard guard;
            processor.prepareToPlay (c.rate, c.blockSize);
            EXPECT_LE (guard.largestAllocation(), largestAtHighestRate);
        }
        // Modules are switched on after prepare, so even with every module sweeping, output must
        // stay untouched.
        setEveryModuleSweeping (processor);
        // An engine that stays out reports no latency.
        EXPECT_EQ (processor.getLatencySamples(), 0);

        const auto input = ProcessorHarness::makeSignal (2, 512, sine);
        auto audio = input;
        juce::MidiBuffer midi;
        processor.processBlock (audio, midi);
        // A tolerance of 0 requires exact passthrough.
        expectScaledCopy (audio, input, 1.0f, 0.0f);
    }
}
