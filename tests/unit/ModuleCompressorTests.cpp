#include "modules/CompressorModule.h"

#include "ModulationModuleRun.h"
#include "ModuleControls.h"
#include "SineDistortion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int cycle = 1 << 24;

CompressorModule& setUpCompressor (CompressorModule& compressor, float thresholdDb, float ratio, double rate)
{
    setConstant (compressor.frame.mix, 100.0f);
    setConstant (compressor.threshold, thresholdDb);
    setConstant (compressor.ratio, ratio);
    compressor.prepare ({rate, 512, 2});
    return compressor;
}

double rmsDb (const std::vector<float>& y, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < y.size(); ++i)
        sum += (double)y[i] * y[i];
    return 10.0 * std::log10 (sum / (double)(y.size() - from));
}

// Left and right outputs for sines of `frequency` at `leftAmplitude` and `rightAmplitude`.
StereoSignal sinesThrough (CompressorModule& compressor, double frequency, float leftAmplitude, float rightAmplitude,
                           double rate, int frames)
{
    StereoSignal out;
    for (int i = 0; i < frames; ++i)
    {
        const auto x = (float)std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate);
        out.left.push_back (compressor.processSample (leftAmplitude * x, 0, i, cycle, i, cycle));
        out.right.push_back (compressor.processSample (rightAmplitude * x, 1, i, cycle, i, cycle));
    }
    return out;
}

// Level in dB of the side-chain's output for a sine, relative to the sine, over the second half of a second.
double sideChainGainDb (double rate, double frequency)
{
    CompressorCore core;
    core.prepare (rate);
    std::vector<float> y;
    std::vector<float> x;
    for (int i = 0; i < (int)rate; ++i)
    {
        x.push_back (0.25f * (float)std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));
        y.push_back (core.sideChain (x.back()));
    }
    return rmsDb (y, y.size() / 2) - rmsDb (x, x.size() / 2);
}
} // namespace

TEST (CompressorCore, TheGainComputerFollowsTheSoftKneeAndTheHardLine)
{
    struct Case
    {
        float thresholdDb, ratio;
        double levelDb, gainDb;
    };
    const Case cases[] = {
        {-12.0f, 1.0f, -4.0, -6.0},     // setting 1 compresses 4:1
        {-12.0f, 1.0f, -20.0, 0.0},     // below the knee
        {-12.0f, 1.0f, -13.2, 0.0},     // the knee spans -13.2..-10.8 dB
        {-12.0f, 1.0f, -12.0, -0.225},  // -0.75 * 1.2^2 / (2 * 2.4)
        {-12.0f, 1.0f, -10.8, -0.9},    // the knee meets the line
        {0.0f, 20.0f, 6.0, -5.7},       // threshold 0: a hard knee; ratio 20 gives slope 0.95
        {0.0f, 20.0f, -0.01, 0.0},      //
        {-60.0f, 1.0f, -60.0, -1.125},  // a 12 dB knee from -66 to -54 dB
        {-60.0f, 1.0f, -66.0, 0.0},     //
        {-60.0f, 1.0f, -40.0, -15.0},   //
        {-30.0f, 10.5f, -10.0, -18.333} // ratio control 0.5: 12:1
    };
    for (const auto& c : cases)
    {
        CompressorCore core;
        core.prepare (48000.0);
        core.setControls (c.thresholdDb, c.ratio, 1.0f, 100.0f);
        EXPECT_NEAR (core.gainDbFor (c.levelDb), c.gainDb, 1.0e-3)
            << c.thresholdDb << " dB, ratio " << c.ratio << ", level " << c.levelDb;
    }
}

TEST (CompressorCore, TheEnvelopeCoversNinetyNinePercentOfAStepInTheMappedTime)
{
    // Attack 0.1..100 ms maps onto 2..80 ms and release 1..1000 ms onto 50..1100 ms, on a log scale.
    struct Case
    {
        float attackMs, releaseMs;
        double rate, attackTimeMs, releaseTimeMs;
    };
    const Case cases[] = {
        {0.1f, 1.0f, 48000.0, 2.0, 50.0},
        {1.0f, 100.0f, 48000.0, 28.0, 750.0},
        {100.0f, 1000.0f, 48000.0, 80.0, 1100.0},
        {10.0f, 10.0f, 96000.0, 54.0, 400.0},
    };
    for (const auto& c : cases)
    {
        CompressorCore core;
        core.prepare (c.rate);
        core.setControls (-12.0f, 4.0f, c.attackMs, c.releaseMs);
        int rise = 0;
        while (core.envelopeLevel() < 0.99 && rise < 1000000)
        {
            core.followLevel (1.0);
            ++rise;
        }
        EXPECT_NEAR (rise, c.attackTimeMs * c.rate / 1000.0, 1.0) << "attack " << c.attackMs;
        for (int i = 0; i < 20 * rise; ++i)
            core.followLevel (1.0);
        int fall = 0;
        while (core.envelopeLevel() > 0.01 && fall < 1000000)
        {
            core.followLevel (0.0);
            ++fall;
        }
        EXPECT_NEAR (fall, c.releaseTimeMs * c.rate / 1000.0, 1.0) << "release " << c.releaseMs;
    }
}

TEST (CompressorCore, TheSideChainLiftsTheLowsAndLowersTheTopAtEveryRate)
{
    struct Case
    {
        double rate, frequency, lowDb, highDb;
    };
    const Case cases[] = {
        {48000.0, 100.0, 3.5, 4.5},      // the tone stage's low lift
        {48000.0, 700.0, -1.3, -0.5},    // the tone stage is flat here; the shelf's broad skirt takes ~0.9 dB
        {48000.0, 20000.0, -11.0, -9.0}, // tone stage -4.2 dB and the shelf's -6 dB
        // The shelf's corner is held below Nyquist at low rates: still -6 dB at the top, not unstable.
        {16000.0, 7500.0, -11.0, -9.0},
        {8000.0, 3700.0, -11.0, -9.0},
    };
    for (const auto& c : cases)
    {
        const double gainDb = sideChainGainDb (c.rate, c.frequency);
        EXPECT_GE (gainDb, c.lowDb) << c.rate << " Hz rate, " << c.frequency << " Hz";
        EXPECT_LE (gainDb, c.highDb) << c.rate << " Hz rate, " << c.frequency << " Hz";
    }
}

TEST (CompressorCore, TheSideChainFadesInAfterAReset)
{
    // The tone stage's output grows from 0 to its settled level over about a thousand samples after each reset.
    CompressorCore core;
    core.prepare (48000.0);
    for (int pass = 0; pass < 2; ++pass)
    {
        std::vector<float> y;
        for (int i = 0; i < 4800; ++i)
            y.push_back (core.sideChain (0.5f * (float)std::sin (0.13 * i)));
        const std::vector<float> first (y.begin(), y.begin() + 48), settled (y.end() - 480, y.end());
        EXPECT_LT (rmsDb (first, 0), rmsDb (settled, 0) - 12.0) << "pass " << pass;
        core.reset();
    }
}

TEST (CompressorCore, TheSaturationBendsWithinFullScaleAndStaysCloseToItsInputBeyond)
{
    for (const float s : {-1.0f, -0.7f, -0.1f, 0.0f, 0.2f, 0.5f, 0.9f, 1.0f})
        EXPECT_FLOAT_EQ (CompressorCore::saturate (s), s + 0.01f * (std::pow (s, 5.0f) - std::pow (s, 4.0f))) << s;

    // No corner at +-1: the slope just beyond matches the slope just inside.
    const float d = 1.0e-3f;
    for (const float edge : {-1.0f, 1.0f})
    {
        const float inside = (CompressorCore::saturate (edge) - CompressorCore::saturate (edge - edge * d)) / d;
        const float beyond = (CompressorCore::saturate (edge + edge * d) - CompressorCore::saturate (edge)) / d;
        EXPECT_NEAR (beyond, inside, 0.02f) << edge;
    }
    // Beyond full scale the bend stays as small as at full scale: a hot sample keeps its size.
    for (const float s : {1.5f, 2.0f, 15.85f, 1000.0f, -1.5f, -2.0f, -15.85f, -1000.0f})
        EXPECT_LE (std::abs (CompressorCore::saturate (s) - s), 0.0301f) << s;
}

TEST (CompressorCore, TheOutputStageIsFlatAcrossTheAudioBand)
{
    // At unity gain and a level too low to saturate, the output filter's zeros at DC and Nyquist leave 20 Hz to
    // 20 kHz within 0.1 dB.
    for (const double rate : {44100.0, 48000.0})
        for (const double frequency : {20.0, 100.0, 1000.0, 10000.0, 20000.0})
        {
            CompressorCore core;
            core.prepare (rate);
            std::vector<float> x, y;
            for (int i = 0; i < (int)rate; ++i)
            {
                x.push_back (0.01f * (float)std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));
                y.push_back (core.shape (0, 1.0, x.back()));
            }
            EXPECT_NEAR (rmsDb (y, y.size() / 2) - rmsDb (x, x.size() / 2), 0.0, 0.1)
                << rate << " Hz rate, " << frequency << " Hz";
        }
}

TEST (CompressorCore, TheStereoOutputStageGivesEachChannelTheOneChannelBits)
{
    // shapePair runs shape's operations on both channels side by side. Fed the same frames, with hot samples, gains
    // from 1 down to -60 dB and channels of different sizes, a core driven pair by pair keeps to the bits of one
    // driven channel by channel, its filter's memory included.
    CompressorCore pair, single;
    pair.prepare (48000.0);
    single.prepare (48000.0);
    for (int i = 0; i < 20000; ++i)
    {
        const double gain = std::pow (10.0, -3.0 * (0.5 + 0.5 * std::sin (0.0031 * i)));
        const auto left = (float)(2.5 * std::sin (0.037 * i));
        const auto right = (float)(0.3 * std::sin (0.11 * i + 1.0));
        float s0 = left, s1 = right;
        pair.shapePair (gain, s0, s1);
        ASSERT_EQ (s0, single.shape (0, gain, left)) << "frame " << i;
        ASSERT_EQ (s1, single.shape (1, gain, right)) << "frame " << i;
    }
}

TEST (CompressorModule, LeftKeyedGainReductionAtEveryRate)
{
    // A -6 dB tone over a -30 dB threshold at ratio 20 (slope 0.95): about 22 dB of reduction, the right channel
    // (40 dB quieter) reduced by the same gain.
    for (const double rate : {8000.0, 16000.0, 44100.0, 48000.0, 96000.0})
    {
        CompressorModule compressor;
        setUpCompressor (compressor, -30.0f, 20.0f, rate);
        const double frequency = 300.0;
        const auto out = sinesThrough (compressor, frequency, 0.5f, 0.005f, rate, (int)rate);
        const double leftDb = rmsDb (out.left, out.left.size() / 2) - 20.0 * std::log10 (0.5 / std::sqrt (2.0));
        const double rightDb = rmsDb (out.right, out.right.size() / 2) - 20.0 * std::log10 (0.005 / std::sqrt (2.0));
        EXPECT_GE (leftDb, -26.0) << rate;
        EXPECT_LE (leftDb, -18.0) << rate;
        EXPECT_NEAR (rightDb, leftDb, 0.2) << rate;
    }
}

TEST (CompressorModule, ALouderInputComesOutNoQuieterNoDirtierAndNoLargerThanItGoesIn)
{
    // A full-scale 1 kHz tone over a -24 dB threshold at ratio 4, with 0 to +24 dB of input gain: past the
    // threshold the output rises a little with every step of input, its distortion at +6 dB stays near that at
    // 0 dB, and no sample comes out much larger than the gained input.
    const double rate = 48000.0;
    double previousDb = -1000.0, distortionAt0Db = 0.0;
    for (const float inputDb : {0.0f, 6.0f, 12.0f, 18.0f, 24.0f})
    {
        CompressorModule compressor;
        setUpCompressor (compressor, -24.0f, 4.0f, rate);
        setConstant (compressor.frame.inputGain, inputDb);
        const auto out = throughModule (compressor, sineWave (1000.0, 1.0f, rate, 72000));
        const auto measure = measureSine (out, 1000.0, rate, 48000);
        EXPECT_GT (measure.levelDb, previousDb) << inputDb << " dB in";
        previousDb = measure.levelDb;
        if (inputDb == 0.0f)
            distortionAt0Db = measure.distortionDb;
        if (inputDb == 6.0f)
        {
            EXPECT_LE (measure.distortionDb, distortionAt0Db + 6.0) << distortionAt0Db;
        }
        for (const float y : out)
            ASSERT_LE (std::abs (y), 1.05f * std::pow (10.0f, inputDb / 20.0f)) << inputDb << " dB in";
    }
}

TEST (CompressorModule, TheOutputFilterRemovesDcAndTheEnvelopeHoldsWhileTheMixIsOff)
{
    CompressorModule compressor;
    setUpCompressor (compressor, -30.0f, 4.0f, 48000.0);
    float last = 1.0f;
    for (int i = 0; i < 48000; ++i)
    {
        last = compressor.processSample (0.3f, 0, i, cycle, i, cycle);
        compressor.processSample (0.3f, 1, i, cycle, i, cycle);
    }
    EXPECT_NEAR (last, 0.0f, 1.0e-3f);

    // A second of loud tone with the mix off leaves the detector where a fresh module's is.
    CompressorModule held, fresh;
    setUpCompressor (held, -40.0f, 10.0f, 48000.0);
    setUpCompressor (fresh, -40.0f, 10.0f, 48000.0);
    setConstant (held.frame.mix, 0.0f);
    sinesThrough (held, 200.0, 0.8f, 0.8f, 48000.0, 48000);
    setConstant (held.frame.mix, 100.0f);
    const auto a = sinesThrough (held, 300.0, 0.5f, 0.4f, 48000.0, 4800);
    const auto b = sinesThrough (fresh, 300.0, 0.5f, 0.4f, 48000.0, 4800);
    EXPECT_TRUE (a.left == b.left && a.right == b.right);
}

TEST (CompressorModule, TheFastLevelGainAndTimeLinesStayWithinOneHundredDecibelsOfTheExactOnes)
{
    // Full-scale input with +24 dB of gain on both sides and every control sweeping, over a long cycle and over
    // a short one where attack and release move fast between the exactly computed positions. Mid-run the release
    // changes alone, then the attack alone (the short release lets the envelope fall between peaks, so the attack
    // counts); blocks of 500 frames put those changes inside the 32-position stretches the fast lines are drawn over.
    const auto input = moduleTestSignal (48000, 1.0f);
    for (const int cycleLength : {12000, 700})
    {
        StereoSignal outputs[2];
        for (const bool exact : {false, true})
        {
            CompressorModule compressor;
            compressor.useExactMath (exact);
            sweepFrameControls (compressor.frame, 1.0f);
            setSweep (compressor.frame.inputGain, 24.0f, -12.0f);
            setSweep (compressor.frame.outputGain, 0.0f, 24.0f);
            setSweep (compressor.threshold, -60.0f, 0.0f);
            setSweep (compressor.ratio, 1.0f, 20.0f);
            setSweep (compressor.attack, 0.1f, 100.0f);
            setSweep (compressor.release, 1.0f, 1000.0f);
            compressor.prepare ({48000.0, 512, 2});
            const auto changeTimes = [&compressor] (int frame)
            {
                if (frame == 16500)
                    setConstant (compressor.release, 1.0f);
                if (frame == 33000)
                    setConstant (compressor.attack, 0.1f);
            };
            outputs[exact ? 1 : 0] = runModuleInBlocks (compressor, input, 500, cycleLength, nullptr, changeTimes);
        }
        float largest = 0.0f;
        for (size_t i = 0; i < input.left.size(); ++i)
            largest = std::max ({largest, std::abs (outputs[0].left[i] - outputs[1].left[i]),
                                 std::abs (outputs[0].right[i] - outputs[1].right[i])});
        EXPECT_LT (largest, 1.0e-5f) << "cycle " << cycleLength;
        EXPECT_FALSE (outputs[0].left == input.left);
    }
}

TEST (CompressorModule, KeepsTheFrameRules)
{
    expectModuleFrameRules<CompressorModule> (
        [] (CompressorModule& m, double sampleRate)
        {
            sweepFrameControls (m.frame, 1.0f);
            setSweep (m.threshold, -40.0f, -5.0f);
            setSweep (m.ratio, 2.0f, 18.0f);
            setSweep (m.attack, 0.5f, 60.0f);
            setSweep (m.release, 500.0f, 20.0f);
            m.prepare ({sampleRate, 512, 2});
        },
        [] (CompressorModule& m) {
            return std::vector<SweptControl*>{&m.threshold, &m.ratio, &m.attack, &m.release};
        });
}

TEST (CompressorModule, StaysFiniteAtTheControlExtremesAtEightKilohertz)
{
    for (const float end : {-1.0e9f, 1.0e9f})
    {
        CompressorModule compressor;
        for (auto* control : {&compressor.threshold, &compressor.ratio, &compressor.attack, &compressor.release})
            setConstant (*control, end);
        setConstant (compressor.frame.mix, 100.0f);
        setConstant (compressor.frame.inputGain, 24.0f);
        setConstant (compressor.frame.outputGain, 24.0f);
        compressor.prepare ({8000.0, 512, 2});
        const auto out = runModuleInBlocks (compressor, moduleTestSignal (8000, 1.0f), 512);
        EXPECT_TRUE (std::all_of (out.left.begin(), out.left.end(), [] (float v) { return std::isfinite (v); }) &&
                     std::all_of (out.right.begin(), out.right.end(), [] (float v) { return std::isfinite (v); }));
    }
}

namespace
{
// Gain in dB from `input` to `output` over frames [from, to).
double windowGainDb (const std::vector<float>& input, const std::vector<float>& output, int from, int to)
{
    double in = 0.0, out = 0.0;
    for (int i = from; i < to; ++i)
    {
        in += (double)input[(size_t)i] * input[(size_t)i];
        out += (double)output[(size_t)i] * output[(size_t)i];
    }
    return 10.0 * std::log10 (out / in);
}

// The left channel keys the gain: a 300 Hz tone at `loud` for `loudFrames`, then silence. The right channel carries
// a steady 1 kHz probe at 0.001 (too quiet to saturate) that reads the gain without any step of its own; its input
// goes to `probe`, and its output is returned.
std::vector<float> gainProbeThrough (CompressorModule& compressor, float loud, int loudFrames, int frames,
                                     std::vector<float>& probe)
{
    std::vector<float> out;
    probe.clear();
    for (int i = 0; i < frames; ++i)
    {
        const float left =
            i < loudFrames ? loud * (float)std::sin (juce::MathConstants<double>::twoPi * 300.0 * i / 48000.0) : 0.0f;
        probe.push_back (0.001f * (float)std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / 48000.0));
        compressor.processSample (left, 0, i, cycle, i, cycle);
        out.push_back (compressor.processSample (probe.back(), 1, i, cycle, i, cycle));
    }
    return out;
}
} // namespace

TEST (CompressorModule, EachControlChangesOnlyWhatItOwnsByItsMappedAmount)
{
    // A -6 dB tone well above the knee: the held gain is (threshold - level) * slope, slope 0.95 at ratio 20 and
    // 0.75 at ratio 1 (which compresses 4:1). Changing one control alone moves that gain by its own amount.
    struct Case
    {
        const char* name;
        float threshold, ratio, attack, release;
        double gainChange; // dB against the base, or a factor on the base gain when `factor`
        bool factor;
    };
    const Case base{"base", -30.0f, 20.0f, 1.0f, 100.0f, 0.0, false};
    const Case cases[] = {
        {"threshold only", -40.0f, 20.0f, 1.0f, 100.0f, -9.5, false},
        {"ratio only", -30.0f, 1.0f, 1.0f, 100.0f, 0.75 / 0.95, true},
        {"release only", -30.0f, 20.0f, 1.0f, 300.0f, 0.0, false},
    };
    const auto heldGain = [] (const Case& c)
    {
        CompressorModule compressor;
        setConstant (compressor.attack, c.attack);
        setConstant (compressor.release, c.release);
        setUpCompressor (compressor, c.threshold, c.ratio, 48000.0);
        std::vector<float> probe;
        const auto out = gainProbeThrough (compressor, 0.5f, 96000, 96000, probe);
        return windowGainDb (probe, out, 48000, 96000);
    };
    const double g0 = heldGain (base);
    ASSERT_LT (g0, -20.0);
    for (const auto& c : cases)
    {
        const double g = heldGain (c);
        if (c.factor)
            EXPECT_NEAR (g / g0, c.gainChange, 0.01) << c.name;
        else
            EXPECT_NEAR (g - g0, c.gainChange, 0.3) << c.name;
    }
}

TEST (CompressorModule, AReleaseOnlyChangeSetsHowFastTheGainComesBack)
{
    // After a loud tone stops, the silent key's envelope falls by 40 dB per release time Tr = 50 + 1050 * log10
    // (release) / 3 ms, so well above the knee the gain climbs back at 0.95 * 40 dB per Tr at ratio 20: 95 dB/s for 10
    // ms, 50.67 dB/s for 100 ms and 34.5 dB/s for 1000 ms.
    for (const auto& [releaseMs, trSeconds] : {std::pair{10.0f, 0.4}, std::pair{100.0f, 0.75}, std::pair{1000.0f, 1.1}})
    {
        CompressorModule compressor;
        setConstant (compressor.release, releaseMs);
        setUpCompressor (compressor, -40.0f, 20.0f, 48000.0);
        std::vector<float> probe;
        const auto out = gainProbeThrough (compressor, 0.5f, 24000, 24000 + 9600, probe);
        const int window = 480; // ten periods of the probe
        const double early = windowGainDb (probe, out, 24000 + 960, 24000 + 960 + window);
        const double late = windowGainDb (probe, out, 24000 + 8640, 24000 + 8640 + window);
        const double slope = (late - early) / (7680.0 / 48000.0);
        EXPECT_NEAR (slope, 38.0 / trSeconds, 0.03 * 38.0 / trSeconds) << releaseMs << " ms";
    }
}

TEST (CompressorModule, BlocksGiveTheSameOutputAsOneSampleAtATime)
{
    // The mix sweeps up from 0, so the first frames of every cycle take the fast path; a 700-frame cycle restarts
    // inside blocks, and attack and release bend fastest there.
    const auto input = moduleTestSignal (6000, 1.0f);
    const auto configure = [] (CompressorModule& compressor)
    {
        setSweep (compressor.frame.mix, 0.0f, 100.0f);
        setSweep (compressor.frame.inputGain, 12.0f, -6.0f);
        setSweep (compressor.threshold, -40.0f, -5.0f);
        setSweep (compressor.ratio, 2.0f, 18.0f);
        setSweep (compressor.attack, 0.1f, 60.0f);
        setSweep (compressor.release, 500.0f, 20.0f);
        compressor.prepare ({48000.0, 512, 2});
    };
    constexpr int cycleLength = 700;
    for (const bool stereo : {true, false})
    {
        CompressorModule inBlocks, bySample;
        configure (inBlocks);
        configure (bySample);
        auto blockInput = input;
        if (!stereo)
            blockInput.right.clear();
        const auto blocks = runModuleInBlocks (inBlocks, blockInput, 512, cycleLength);
        for (size_t i = 0; i < input.left.size(); ++i)
        {
            const int pos = (int)i % cycleLength;
            ASSERT_EQ (blocks.left[i], bySample.processSample (input.left[i], 0, pos, cycleLength, pos, cycleLength))
                << "left, frame " << i << (stereo ? ", stereo" : ", mono");
            if (stereo)
            {
                ASSERT_EQ (blocks.right[i],
                           bySample.processSample (input.right[i], 1, pos, cycleLength, pos, cycleLength))
                    << "right, frame " << i;
            }
        }
    }
}
