/*
 * Tests the tremolo and vibrato modules by driving them one sample or one block at a time and
 * comparing their output with values the tests derive themselves. The tremolo is checked as a gate
 * that switches between 1 and an off level set by the depth, eased by a one-pole smoother whose
 * time follows the speed. The vibrato is checked as a moving fractional delay: zero crossings of a
 * swung sine give its frequency, and a reference delay line reproduces its output sample by
 * sample. Shared helpers check that blocks match per-sample calls and that the frame rules hold.
 */
#include "modules/TremoloModule.h"
#include "modules/VibratoModule.h"

#include "ModulationModuleRun.h"
#include "ModuleControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Sample rate for every prepare here, and the divisor that turns crossing positions into seconds
// and hertz.
constexpr double rate = 48000.0;
// Passed as both the slice and the cycle length, far beyond the longest run here (336000 frames at
// a 0.5 Hz vibrato).
constexpr int cycle = 1 << 24;

// The wet gain of the tremolo over `frames` frames of a constant 1 on both channels.
std::vector<float> tremoloGain (TremoloModule& tremolo, int frames)
{
    std::vector<float> gain;
    for (int i = 0; i < frames; ++i)
    {
        // Callers set mix to 100, so with an input of 1 the output is the wet gain itself; channel
        // 0 is called before channel 1 for each frame.
        gain.push_back (tremolo.processSample (1.0f, 0, i, cycle, i, cycle));
        // Both channels must get the same gain in the same frame.
        EXPECT_EQ (tremolo.processSample (1.0f, 1, i, cycle, i, cycle), gain.back());
    }
    return gain;
}

// Instantaneous frequency between successive upward zero crossings (linearly interpolated), with their times.
struct FrequencyTrack
{
    std::vector<double> times, frequencies;
};

FrequencyTrack trackFrequency (const std::vector<float>& y, int from)
{
    FrequencyTrack track;
    double lastCrossing = -1.0;
    for (size_t i = (size_t)from + 1; i < y.size(); ++i)
        if (y[i - 1] < 0.0f && y[i] >= 0.0f)
        {
            // Linear interpolation of the crossing: with y[i-1] = -0.2 and y[i] = 0.6 the fraction
            // is 0.25, so the crossing sits at i - 0.75.
            const double crossing = (double)(i - 1) + y[i - 1] / (double)(y[i - 1] - y[i]);
            // The first crossing only sets the start, so there is one frequency fewer than there
            // are crossings; crossings 48 samples apart give 1000 Hz at 48 kHz.
            if (lastCrossing >= 0.0)
            {
                track.times.push_back (crossing / rate);
                track.frequencies.push_back (rate / (crossing - lastCrossing));
            }
            lastCrossing = crossing;
        }
    return track;
}

// Mean time between upward crossings of the track's mean value: the period of the modulation.
double modulationPeriod (const FrequencyTrack& track)
{
    double mean = 0.0;
    for (const double f : track.frequencies)
        mean += f;
    mean /= (double)track.frequencies.size();
    std::vector<double> ups;
    for (size_t k = 1; k < track.frequencies.size(); ++k)
        if (track.frequencies[k - 1] < mean && track.frequencies[k] >= mean)
            ups.push_back (track.times[k]);
    // Fewer than two upward mean crossings give 0; otherwise the average spacing, (last - first) /
    // (count - 1).
    return ups.size() < 2 ? 0.0 : (ups.back() - ups.front()) / (double)(ups.size() - 1);
}
} // namespace

TEST (TremoloModule, GatesAtTheSpeedWithTheDepthAsTheOffLevel)
{
    struct Case
    {
        float speed, depth;
        double period, onPart, offLevel;
    };
    // The off part is half the period, at most 0.1 s; the smoothing time is 500 periods in ms, at most 250 ms.
    const Case cases[] = {
        {4.0f, 100.0f, 0.25, 0.15, 0.0},
        {20.0f, 50.0f, 0.05, 0.025, 0.5},
        {10.0f, 80.0f, 0.1, 0.05, 0.2},
    };
    for (const auto& c : cases)
    {
        TremoloModule tremolo;
        setConstant (tremolo.frame.mix, 100.0f);
        setConstant (tremolo.speed, c.speed);
        setConstant (tremolo.depth, c.depth);
        tremolo.prepare ({rate, 512, 2});
        // For example, 0.25 s at 48 kHz gives 12000 frames.
        const int periodFrames = (int)std::lround (c.period * rate);
        // Eight periods: the first four let the smoother settle (125 ms at 4 Hz), and only the
        // last four are measured.
        const auto gain = tremoloGain (tremolo, 8 * periodFrames);

        // Over the last four periods: the level just before each switch, the midpoint crossings, the duty.
        const double middle = (1.0 + c.offLevel) / 2.0;
        std::vector<int> falls;
        int above = 0;
        // Starting at four periods keeps i - 1 inside the vector.
        for (int i = 4 * periodFrames; i < 8 * periodFrames; ++i)
        {
            above += gain[(size_t)i] > middle ? 1 : 0;
            if (gain[(size_t)i - 1] > middle && gain[(size_t)i] <= middle)
                falls.push_back (i);
        }
        // One falling midpoint crossing per period.
        ASSERT_EQ (falls.size(), 4u) << c.speed;
        // Four falls span three periods.
        EXPECT_NEAR ((falls.back() - falls.front()) / 3.0 / rate, c.period, 1.0e-4) << c.speed;
        EXPECT_NEAR (above / (4.0 * periodFrames), c.onPart / c.period, 0.02) << c.speed;
        // The last frame of the on part in the fifth period: at 4 Hz, 48000 + 7200 - 1 = 55199.
        // The check assumes each period starts with its on part.
        const int onEnd = 4 * periodFrames + (int)std::lround (c.onPart * rate) - 1;
        EXPECT_NEAR (gain[(size_t)onEnd], 1.0, 0.01) << c.speed;
        EXPECT_NEAR (gain[(size_t)(5 * periodFrames - 1)], c.offLevel, 0.01) << c.speed;
    }
}

TEST (TremoloModule, AResetFadesTheWetPartInFromNearSilence)
{
    TremoloModule tremolo;
    setConstant (tremolo.frame.mix, 100.0f);
    setConstant (tremolo.depth, 0.0f);
    tremolo.prepare ({rate, 512, 2});
    auto gain = tremoloGain (tremolo, 4800);
    // After reset the same 4800 frames must come out bit for bit, so the smoother and the phase go
    // back to their start.
    tremolo.reset();
    const auto again = tremoloGain (tremolo, 4800);
    EXPECT_EQ (gain, again);
    // Depth 0 at 4 Hz: target 1 always, smoothing time 125 ms, so 1 - 0.996 e^(-2 pi t / 0.125 s).
    for (const int i : {0, 480, 2400, 4799})
        EXPECT_NEAR (gain[(size_t)i],
                     1.0 - 0.996 * std::exp (-juce::MathConstants<double>::twoPi * (i + 1) / (0.125 * rate)), 1.0e-5)
            << i;
}

TEST (TremoloModule, KeepsTheFrameRules)
{
    // The first lambda sets up the module at a given sample rate; the second names the controls
    // that sweep.
    expectModuleFrameRules<TremoloModule> (
        [] (TremoloModule& m, double sampleRate)
        {
            sweepFrameControls (m.frame, 0.0f);
            setSweep (m.speed, 2.0f, 17.0f);
            setSweep (m.depth, 100.0f, 30.0f);
            m.prepare ({sampleRate, 512, 2});
        },
        [] (TremoloModule& m) {
            return std::vector<SweptControl*>{&m.speed, &m.depth};
        });
}

TEST (VibratoModule, DepthZeroPassesTheInputWithoutDelay)
{
    VibratoModule vibrato;
    setConstant (vibrato.frame.mix, 100.0f);
    setConstant (vibrato.depth, 0.0f);
    vibrato.prepare ({rate, 512, 2});
    // With depth 0 the delay is 0 samples, so even across 512-frame blocks the output must equal
    // the input exactly.
    const auto input = moduleTestSignal (4000, 0.9f);
    const auto out = runModuleInBlocks (vibrato, input, 512);
    EXPECT_EQ (out.left, input.left);
    EXPECT_EQ (out.right, input.right);
}

TEST (VibratoModule, SwingsTheFrequencyAtTheRateByTheDepth)
{
    struct Case
    {
        float lfoRate, depth;
        bool stereo; // channel 1 runs too, after channel 0 of each frame
    };
    // The delay (sin + 1) / 2 * depth * 50 ms moves the frequency f0 (1 - d'), so by f0 * depth * 0.05 s * pi * rate.
    const Case cases[] = {{2.0f, 50.0f, true}, {5.0f, 100.0f, true}, {0.5f, 40.0f, false}, {8.0f, 10.0f, false}};
    const double f0 = 997.0;
    for (const auto& c : cases)
    {
        VibratoModule vibrato;
        setConstant (vibrato.frame.mix, 100.0f);
        setConstant (vibrato.rate, c.lfoRate);
        setConstant (vibrato.depth, c.depth);
        vibrato.prepare ({rate, 512, 2});
        // One second plus three LFO periods: at 0.5 Hz, 48000 * 7 = 336000 frames.
        const int frames = (int)(rate * (1.0 + 3.0 / c.lfoRate));
        std::vector<float> y;
        float largestStep = 0.0f;
        for (int i = 0; i < frames; ++i)
        {
            const float x = (float)std::sin (juce::MathConstants<double>::twoPi * f0 * i / rate);
            y.push_back (vibrato.processSample (x, 0, i, cycle, i, cycle));
            if (c.stereo)
                vibrato.processSample (x, 1, i, cycle, i, cycle);
            if (i > 0)
                largestStep = std::max (largestStep, std::abs (y[(size_t)i] - y[(size_t)i - 1]));
        }
        // The first 0.1 s is skipped before tracking begins.
        const auto track = trackFrequency (y, (int)(rate * 0.1));
        ASSERT_GT (track.frequencies.size(), 100u) << c.lfoRate;
        const double deviation = f0 * c.depth / 100.0 * 0.05 * juce::MathConstants<double>::pi * c.lfoRate;
        const auto [low, high] = std::minmax_element (track.frequencies.begin(), track.frequencies.end());
        // The tolerance is 5 % of the deviation plus 1 Hz for both the upward and downward swing.
        EXPECT_NEAR (*high - f0, deviation, 0.05 * deviation + 1.0) << c.lfoRate;
        EXPECT_NEAR (f0 - *low, deviation, 0.05 * deviation + 1.0) << c.lfoRate;
        EXPECT_NEAR (modulationPeriod (track), 1.0 / c.lfoRate, 0.01 / c.lfoRate) << c.lfoRate;
        // No click where the delay passes through zero: no step beyond the fastest the swung sine can take.
        const double fastest = juce::MathConstants<double>::twoPi * (f0 + deviation) / rate;
        EXPECT_LT (largestStep, 1.05 * fastest) << c.lfoRate;
    }
}

// The oscillator's sine is followed along its phase instead of computed by std::sin each sample. Every control
// sweeping (depth to 100 %, so the delay swings by up to 2400 samples at 96 kHz) and a full-scale input, against
// the same steps with std::sin each sample: within 1e-5.
TEST (VibratoModule, MatchesTheExactSineWithinTheTolerance)
{
    for (const double sampleRate : {44100.0, 96000.0})
    {
        VibratoModule vibrato;
        sweepFrameControls (vibrato.frame, 1.0f);
        setSweep (vibrato.rate, 10.0f, 0.1f);
        setSweep (vibrato.depth, 100.0f, 30.0f);
        vibrato.prepare ({sampleRate, 512, 2});
        const int frames = (int)sampleRate;
        // The reference line is longer than the run, so the write index never wraps onto samples
        // that are still being read.
        const int length = 512 + frames;
        const float r = (float)sampleRate;
        std::vector<float> line[2] = {std::vector<float> ((size_t)length), std::vector<float> ((size_t)length)};
        float phase = 0.0f;
        int write = 0;
        const auto input = moduleTestSignal (frames, 1.0f);
        float largest = 0.0f;
        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = ch == 0 ? input.left[(size_t)i] : input.right[(size_t)i];
                const float y = vibrato.processSample (x, ch, i, frames, i, frames);

                // Position along every sweep, from 0 at the first frame towards 1.
                const float t = (float)i / (float)frames;
                // Gain controls are in dB: 20 dB becomes a factor of 10.
                const auto gain = [t] (const SweptControl& c)
                { return (float)std::pow (10.0, (c.start() + ((double)c.end() - c.start()) * t) / 20.0); };
                const float xi = x * gain (vibrato.frame.inputGain);
                // The delay in samples: with sin 0, depth 100 and 48 kHz, 0.5 * 50 ms * 48000 =
                // 1200 samples.
                const float d = ((float)std::sin ((double)phase) + 1.0f) * 0.5f *
                                (vibrato.depth.sweep (t) * 0.01f * 50.0f) / 1000.0f * r;
                // The clamp keeps both taps inside the line.
                const float delay = juce::jlimit (0.0f, (float)(length - 2), d);
                auto& data = line[ch];
                data[(size_t)write] = xi;
                const float whole = std::floor (delay), below = delay - whole;
                // For a delay of 3.25, the newer tap is write - 3 and the wet part is 0.75 * newer
                // + 0.25 * older, wrapped around the line.
                int newer = write - (int)whole;
                newer += newer < 0 ? length : 0;
                const int older = newer > 0 ? newer - 1 : length - 1;
                const float wet = (1.0f - below) * data[(size_t)newer] + below * data[(size_t)older];
                // The phase and the write index advance after channel 0, so channel 1 of the same
                // frame uses the advanced ones.
                if (ch == 0)
                {
                    // The rate is clamped to 0.01..50 Hz before the phase advances, and the phase
                    // wraps once it passes 2 pi.
                    phase +=
                        juce::jlimit (0.01f, 50.0f, vibrato.rate.sweep (t)) * juce::MathConstants<float>::twoPi / r;
                    if (phase > juce::MathConstants<float>::twoPi)
                        phase -= juce::MathConstants<float>::twoPi;
                    write = (write + 1) % length;
                }
                const float m = vibrato.frame.mix.sweep (t);
                // Expected output: the gained dry signal plus mix / 100 of the difference between
                // the gained wet part and the dry signal.
                largest =
                    std::max (largest, std::abs (y - (xi + m / 100.0f * (gain (vibrato.frame.outputGain) * wet - xi))));
            }
        EXPECT_LT (largest, 1.0e-5f) << sampleRate;
    }
}

// A stereo block applies the gate's gains four frames at a time in lanes and the rest one at a time; blocks of 7
// leave three over in every block.
TEST (TremoloModule, BlocksGiveWhatPerSampleCallsGive)
{
    expectBlocksGivePerSampleCalls<TremoloModule> (
        [] (TremoloModule& m)
        {
            // Speed and depth sweep so that the gate's gains change inside every block.
            setSweep (m.speed, 0.5f, 20.0f);
            setSweep (m.depth, 100.0f, 10.0f);
        },
        {512, 7});
}

TEST (VibratoModule, BlocksGiveWhatPerSampleCallsGive)
{
    // No block sizes are given, so the helper's own set is used.
    expectBlocksGivePerSampleCalls<VibratoModule> (
        [] (VibratoModule& m)
        {
            setSweep (m.rate, 10.0f, 0.1f);
            setSweep (m.depth, 100.0f, 20.0f);
        });
}

TEST (VibratoModule, KeepsTheFrameRules)
{
    expectModuleFrameRules<VibratoModule> (
        [] (VibratoModule& m, double sampleRate)
        {
            sweepFrameControls (m.frame, 1.0f);
            setSweep (m.rate, 0.5f, 9.0f);
            setSweep (m.depth, 100.0f, 10.0f);
            m.prepare ({sampleRate, 512, 2});
        },
        [] (VibratoModule& m) {
            return std::vector<SweptControl*>{&m.rate, &m.depth};
        });
}

TEST (TremoloModule, MatchesTheGateComputedWithTheExactExponentialWhileEverythingSweeps)
{
    // The smoothing coefficient moves every sample of a speed sweep; the reference takes std::exp for it. Per-sample
    // calls (block size 0) and blocks of every size against it.
    const auto configure = [] (TremoloModule& tremolo, double sampleRate)
    {
        setConstant (tremolo.frame.mix, 100.0f);
        setSweep (tremolo.speed, 0.1f, 20.0f);
        setSweep (tremolo.depth, 100.0f, 10.0f);
        tremolo.prepare ({sampleRate, 512, 2});
    };
    for (const double sampleRate : {8000.0, 44100.0, 48000.0, 96000.0})
    {
        // This instance is only read for its sweeps and never processes audio.
        TremoloModule settings;
        configure (settings, sampleRate);
        const int length = (int)sampleRate * 2;
        std::vector<double> expected ((size_t)length);
        StereoSignal input{std::vector<float> ((size_t)length), std::vector<float> ((size_t)length)};
        // The reference smoother starts at 0.004, the same start the reset test expects.
        double phase = 0.0, smoothed = 0.004;
        for (int i = 0; i < length; ++i)
        {
            const float t = (float)i / (float)length;
            // The speed is clamped to 0.05..50 Hz, so the period runs from 0.02 to 20 s.
            const double period = 1.0 / juce::jlimit (0.05, 50.0, (double)settings.speed.sweep (t));
            const double offLevel = 1.0 - juce::jlimit (0.0, 1.0, (double)settings.depth.sweep (t) / 100.0);
            // The phase advances before the test, so frame 0 already sits at 1 / sampleRate.
            phase += 1.0 / sampleRate;
            while (phase >= period)
                phase -= period;
            // The off part is the last min(period / 2, 0.1 s) of each period.
            const double target = phase < period - std::min (period * 0.5, 0.1) ? 1.0 : offLevel;
            // One-pole coefficient with a time of 500 periods in ms, at most 250.001 ms: at 4 Hz
            // and 48 kHz, 125 ms is 6000 samples and c = exp(-2 pi / 6000), about 0.99895.
            const double c = std::exp (-juce::MathConstants<double>::twoPi /
                                       (std::min (period * 500.0, 250.001) * 0.001 * sampleRate));
            smoothed = (1.0 - c) * target + c * smoothed;
            expected[(size_t)i] = smoothed;
            // A ±1 square of 100-frame halves, with the right channel -0.5 times the left, so each
            // expected output is the gain times its input.
            input.left[(size_t)i] = (i / 100) % 2 == 0 ? 1.0f : -1.0f;
            input.right[(size_t)i] = -0.5f * input.left[(size_t)i];
        }
        for (const int blockSize : {0, 1, 7, 64, 512})
        {
            TremoloModule tremolo;
            configure (tremolo, sampleRate);
            StereoSignal out = input;
            // Block size 0 means per-sample calls, channel 0 before channel 1.
            if (blockSize == 0)
                for (int i = 0; i < length; ++i)
                {
                    out.left[(size_t)i] = tremolo.processSample (input.left[(size_t)i], 0, i, length, i, length);
                    out.right[(size_t)i] = tremolo.processSample (input.right[(size_t)i], 1, i, length, i, length);
                }
            else
                out = runModuleInBlocks (tremolo, input, blockSize, length);
            double largest = 0.0;
            for (size_t i = 0; i < (size_t)length; ++i)
                largest = std::max ({largest, std::abs (out.left[i] - expected[i] * input.left[i]),
                                     std::abs (out.right[i] - expected[i] * input.right[i])});
            EXPECT_LT (largest, 1.0e-5) << sampleRate << " Hz, block size " << blockSize;
        }
    }
}
