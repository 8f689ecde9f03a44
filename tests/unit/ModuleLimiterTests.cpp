/*
 * Tests for LimiterModule's look-ahead latency, its delayed dry path at mix 0, ceiling holding,
 * hold-then-release gain, mono handling, pass-through when inactive or unprepared, agreement with
 * a brute-force window scan, and once-per-block control sweeps. The helpers below set controls as
 * constants, prepare a stereo limiter, and feed a buffer through processBlock in fixed-size slices
 * with the cycle counters advancing. Test signals are stereo sines whose right channel is the
 * negated left, so any channel mix-up shows as a sign flip.
 */
#include "modules/LimiterModule.h"

#include "dsp/GainRule.h"

#include "ModuleControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int cycle = 48000; // one refresh cycle; the sweep is unused while start == end

// The maximum block size is fixed at 512, and every block size the tests feed is at most that.
juce::dsp::ProcessSpec specAt (double rate, juce::uint32 channels = 2) { return {rate, 512, channels}; }

// Mix and threshold are set before prepare. The threshold defaults to -3 dB, a ceiling of about
// 0.708.
void prepareLimiter (LimiterModule& limiter, double rate, float mixPercent, float thresholdDb = -3.0f)
{
    setConstant (limiter.frame.mix, mixPercent);
    setConstant (limiter.threshold, thresholdDb);
    limiter.prepare (specAt (rate));
}

// Each slice is a JUCE buffer that refers to the caller's samples in place, so processing writes
// straight into `audio`. Slice position 0 and cycle position start + n are passed. For example,
// 100 samples in blocks of 64 make two calls, with n = 64 and then n = 36.
void runInBlocks (LimiterModule& limiter, juce::AudioBuffer<float>& audio, int blockSize)
{
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
        limiter.processBlock (block, 0, cycle, start + n, cycle);
    }
}

juce::AudioBuffer<float> sine (int numSamples, float amplitude, float frequency, double rate)
{
    juce::AudioBuffer<float> audio (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const float v = amplitude * std::sin (juce::MathConstants<float>::twoPi * frequency * (float)i / (float)rate);
        audio.setSample (0, i, v);
        audio.setSample (1, i, -v);
    }
    return audio;
}
} // namespace

// Latency is 2 ms rounded to samples: 44100 × 0.002 = 88.2 gives 88, and 48000 gives 96. A rate of
// 0 is expected to give the 44.1 kHz value.
TEST (LimiterModule, LookAheadIsTwoMillisecondsAndEqualsTheMeasuredImpulseDelay)
{
    struct Case
    {
        double rate;
        int latency;
    };
    for (const auto& c : {Case{44100.0, 88}, Case{48000.0, 96}, Case{96000.0, 192}, Case{0.0, 88}})
    {
        LimiterModule limiter;
        prepareLimiter (limiter, c.rate, 100.0f);
        ASSERT_EQ (limiter.getLatencySamples(), c.latency) << c.rate;
        EXPECT_EQ (LimiterModule::lookAheadSamples (c.rate), c.latency);

        juce::AudioBuffer<float> audio (2, 512);
        audio.clear();
        audio.setSample (0, 3, 0.25f); // below the -3 dB ceiling: passes at unity
        audio.setSample (1, 3, 0.25f);
        runInBlocks (limiter, audio, 64);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* out = audio.getReadPointer (ch);
            const auto peak =
                std::max_element (out, out + 512, [] (float a, float b) { return std::abs (a) < std::abs (b); });
            // The loudest output sample must sit exactly latency samples after the impulse at
            // index 3.
            EXPECT_EQ (peak - out, 3 + c.latency) << c.rate;
            EXPECT_FLOAT_EQ (*peak, 0.25f);
        }
    }
}

TEST (LimiterModule, MixZeroIsTheGainedInputDelayedByTheLookAheadBitForBit)
{
    LimiterModule limiter;
    // A -24 dB threshold would limit hard if the wet path were heard, so the exact match proves
    // mix 0 bypasses it.
    prepareLimiter (limiter, 48000.0, 0.0f, -24.0f);
    const auto input = sine (2048, 1.0f, 997.0f, 48000.0);
    auto audio = input;
    runInBlocks (limiter, audio, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 2048; ++i)
            ASSERT_EQ (audio.getSample (ch, i), i < 96 ? 0.0f : input.getSample (ch, i - 96)) << ch << " " << i;

    // Input and output gains still apply around the delayed dry path.
    setConstant (limiter.frame.inputGain, 6.0f);
    setConstant (limiter.frame.outputGain, -12.0f);
    // Reset restarts the run, and the check only looks from sample 96 on, after the delay line's
    // leading zeros.
    limiter.reset();
    audio = input;
    runInBlocks (limiter, audio, 512);
    // Here +6 dB and -12 dB combine to -6 dB, about 0.501.
    const float gain = decibelsToGain (6.0f) * decibelsToGain (-12.0f);
    for (int i = 96; i < 2048; ++i)
        ASSERT_NEAR (audio.getSample (0, i), input.getSample (0, i - 96) * gain, 1.0e-5f);
}

TEST (LimiterModule, HoldsTheCeilingFromTheFirstSample)
{
    for (const float thresholdDb : {-6.0f, -0.5f, -24.0f})
    {
        LimiterModule limiter;
        prepareLimiter (limiter, 48000.0, 100.0f, thresholdDb);
        setConstant (limiter.frame.outputGain, -3.0f);
        auto audio = sine (4800, 1.0f, 1000.0f, 48000.0);
        // A full-scale step at the very first sample, then the sine.
        for (int i = 0; i < 200; ++i)
            audio.setSample (0, i, 1.0f);
        runInBlocks (limiter, audio, 512);
        // For -6 dB this is 0.501 × 0.708 ≈ 0.355, the ceiling scaled by the output gain. The 0.99
        // lower bound shows the limiter reaches the ceiling rather than over-attenuating.
        const float ceiling = std::pow (10.0f, thresholdDb / 20.0f) * decibelsToGain (-3.0f);
        EXPECT_LE (audio.getMagnitude (0, 0, 4800), ceiling * 1.000001f) << thresholdDb;
        EXPECT_LE (audio.getMagnitude (1, 0, 4800), ceiling * 1.000001f) << thresholdDb;
        EXPECT_GT (audio.getMagnitude (0, 0, 4800), ceiling * 0.99f) << thresholdDb;
    }
}

TEST (LimiterModule, AnIsolatedPeakHoldsTheGainForTheWindowThenReleases)
{
    // 10^(-6/20) ≈ 0.501. The 0.25 bed stays below it, so only the spike at 500 triggers gain
    // reduction.
    const float ceiling = std::pow (10.0f, -6.0f / 20.0f);
    LimiterModule limiter;
    prepareLimiter (limiter, 48000.0, 100.0f, -6.0f); // release 10 ms
    juce::AudioBuffer<float> audio (1, 1024);
    audio.clear();
    for (int i = 0; i < 1024; ++i)
        audio.setSample (0, i, 0.25f);
    audio.setSample (0, 500, 1.0f);
    runInBlocks (limiter, audio, 1024);

    const int l = 96;
    // The target gain is the ceiling over the spike's magnitude of 1.0.
    const float held = ceiling / 1.0f;
    EXPECT_FLOAT_EQ (audio.getSample (0, 500 - 1 + 0), 0.25f);             // the peak has not entered the window
    EXPECT_NEAR (audio.getSample (0, 500), 0.25f * held, 1.0e-5f);         // it has: the gain drops at once
    EXPECT_NEAR (audio.getSample (0, 500 + l - 1), 0.25f * held, 1.0e-5f); // held while the peak is in the window
    EXPECT_NEAR (audio.getSample (0, 500 + l), ceiling, 1.0e-5f);          // the peak itself comes out at the ceiling
    // The per-sample release coefficient is exp(-1/480) ≈ 0.99792. Each sample closes that
    // fraction less of the gap to unity once the spike leaves the 97-sample window at output 597.
    const float release = std::exp (-1.0f / (10.0f * 0.001f * 48000.0f));
    float gain = held;
    for (int i = 500 + l + 1; i < 500 + l + 200; ++i)
    {
        gain = 1.0f + (gain - 1.0f) * release;
        ASSERT_NEAR (audio.getSample (0, i), 0.25f * gain, 1.0e-5f) << i;
    }
}

TEST (LimiterModule, MonoBuffersUseTheLeftChannelForBothSides)
{
    LimiterModule stereo;
    prepareLimiter (stereo, 48000.0, 100.0f, -6.0f);
    LimiterModule mono;
    prepareLimiter (mono, 48000.0, 100.0f, -6.0f);
    auto reference = sine (1024, 1.0f, 440.0f, 48000.0);
    // Copying left into right makes both stereo channels equal, so the mono result must match the
    // stereo left channel bit for bit.
    reference.copyFrom (1, 0, reference, 0, 0, 1024);
    juce::AudioBuffer<float> single (1, 1024);
    single.copyFrom (0, 0, reference, 0, 0, 1024);
    runInBlocks (stereo, reference, 512);
    runInBlocks (mono, single, 512);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (single.getSample (0, i), reference.getSample (0, i));
}

TEST (LimiterModule, LeavesTheBlockAloneWhenInactiveOrNeverPrepared)
{
    const auto input = sine (256, 1.0f, 440.0f, 48000.0);

    LimiterModule unprepared;
    setConstant (unprepared.frame.mix, 100.0f);
    auto audio = input;
    unprepared.processBlock (audio, 0, cycle, 0, cycle);
    EXPECT_EQ (unprepared.getLatencySamples(), 0);

    LimiterModule inactive;
    prepareLimiter (inactive, 48000.0, 100.0f, -12.0f);
    // The test name calls a follow value of 2 inactive. The same `audio` passes through both
    // limiters, so the final comparison covers both.
    inactive.frame.follow.set (2.0f);
    inactive.processBlock (audio, 0, cycle, 0, cycle);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (audio.getSample (ch, i), input.getSample (ch, i));
}

TEST (LimiterModule, RunningPeakGivesTheSameGainAsScanningTheWholeWindow)
{
    // Reference: the look-ahead core with a plain scan of the last L + 1 peaks at every sample.
    const int l = 96;
    const float ceiling = decibelsToGain (-6.0f);
    // With 5 ms release the coefficient is exp(-1/240) ≈ 0.99584.
    const float release = (float)std::exp (-1.0 / (5.0 * 0.001 * 48000.0));
    std::vector<float> window ((size_t)l + 1, 0.0f), delay ((size_t)l + 1, 0.0f);
    float gain = 1.0f;
    int index = 0;

    LimiterModule limiter;
    prepareLimiter (limiter, 48000.0, 100.0f, -6.0f);
    setConstant (limiter.release, 5.0f);
    // The fixed seed makes the noise, and so the comparison, repeatable.
    juce::Random random (7);
    juce::AudioBuffer<float> audio (1, 4096);
    // The level is 1.5 in samples 300–599, 1200–1499 and so on, and 0.3 elsewhere. Every 97th
    // sample is tripled into a spike.
    for (int i = 0; i < 4096; ++i) // noise whose level jumps every 300 samples, with isolated spikes
        audio.setSample (0, i,
                         (random.nextFloat() * 2.0f - 1.0f) * ((i / 300) % 3 == 1 ? 1.5f : 0.3f) *
                             (i % 97 == 0 ? 3.0f : 1.0f));
    const auto input = audio;
    runInBlocks (limiter, audio, 64);

    for (int i = 0; i < 4096; ++i)
    {
        const float x = input.getSample (0, i);
        delay[(size_t)index] = x;
        window[(size_t)index] = std::abs (x);
        const float peak = *std::max_element (window.begin(), window.end());
        // The gain falls at once to a lower target but approaches a higher one only through the
        // release recursion.
        const float target = peak > ceiling ? ceiling / peak : 1.0f;
        gain = gain > target ? target : target + (gain - target) * release;
        // Advancing the index before reading makes delay[index] the sample written 96 samples
        // earlier. The slots hold zeros until filled.
        index = (index + 1) % (l + 1);
        // The final clamp to ±ceiling is part of the reference, so the module's output must match
        // it after clipping too.
        const float expected = juce::jlimit (-ceiling, ceiling, gain * delay[(size_t)index]);
        ASSERT_NEAR (audio.getSample (0, i), expected, 1.0e-5f) << i;
    }
}

TEST (LimiterModule, SweepsItsControlsOnceABlockAtTheCountersItIsGiven)
{
    // A full-scale constant through one block; the counters put the slice half-way (Stutter) and the cycle three
    // quarters of the way (Refresh), so reading the other mode's counter shows as the start value.
    struct Case
    {
        const char* what;
        int follow;
        float threshold[2], mix[2], input[2], output[2];
        float expected; // settled output, after the look-ahead
    };
    // minus6 ≈ 0.501 and minus12 ≈ 0.251.
    const float minus6 = decibelsToGain (-6.0f), minus12 = decibelsToGain (-12.0f);
    const Case cases[] = {
        {"threshold, Stutter", 0, {-24.0f, 0.0f}, {100.0f, 100.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, minus12},
        {"threshold, Refresh", 1, {-24.0f, 0.0f}, {100.0f, 100.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, minus6},
        {"threshold downward", 0, {0.0f, -24.0f}, {100.0f, 100.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, minus12},
        {"mix", 0, {-12.0f, -12.0f}, {0.0f, 100.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, 1.0f + (minus12 - 1.0f) * 0.5f},
        {"input gain", 0, {0.0f, 0.0f}, {100.0f, 100.0f}, {-12.0f, 0.0f}, {0.0f, 0.0f}, minus6},
        {"output gain", 1, {0.0f, 0.0f}, {100.0f, 100.0f}, {0.0f, 0.0f}, {-24.0f, 0.0f}, minus6},
    };
    for (const auto& c : cases)
    {
        LimiterModule limiter;
        // Follow 0 reads the slice counter (Stutter) and 1 the cycle counter (Refresh), per the
        // comment above.
        limiter.frame.follow.set ((float)c.follow);
        limiter.threshold.setStart (c.threshold[0]);
        limiter.threshold.setEnd (c.threshold[1]);
        limiter.frame.mix.setStart (c.mix[0]);
        limiter.frame.mix.setEnd (c.mix[1]);
        limiter.frame.inputGain.setStart (c.input[0]);
        limiter.frame.inputGain.setEnd (c.input[1]);
        limiter.frame.outputGain.setStart (c.output[0]);
        limiter.frame.outputGain.setEnd (c.output[1]);
        limiter.prepare (specAt (48000.0));

        juce::AudioBuffer<float> audio (2, 512);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (audio.getWritePointer (ch), 1.0f, 512);
        // The slice is at 300/600, half-way, and the cycle at 750/1000, three quarters. A -24 → 0
        // threshold therefore gives -12 dB at half and -6 dB at three quarters. Mix 0 → 100 at
        // half gives 50 %: half the unit input plus half of it limited to minus12. Input gain -12
        // → 0 at half gives -6 dB, below a 0 dB ceiling, so it passes unchanged.
        limiter.processBlock (audio, 300, 600, 750, 1000);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 412; i < 512; ++i)
                ASSERT_NEAR (audio.getSample (ch, i), c.expected, 1.0e-5f) << c.what << " " << ch << ":" << i;
    }
}
