#include "modules/ChorusModule.h"
#include "dsp/FastTanh.h"
#include "modules/FlangerModule.h"
#include "dsp/InterpolatedDelayLine.h"
#include "modules/PhaserModule.h"
#include "dsp/StereoDelayLine.h"
#include "dsp/TrackedSinCos.h"

#include "ModulationModuleRun.h"
#include "ModuleControls.h"
#include "ToneModuleRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <vector>

namespace
{
constexpr int cycle = 1 << 24;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

template <typename Module> Module& setUp (Module& module, double rate, int channels = 2)
{
    setConstant (module.frame.mix, 100.0f);
    module.prepare ({rate, 512, (juce::uint32)channels});
    return module;
}

// One frame through channels 0 .. channels - 1 with the same input; the output of channel `wanted`.
template <typename Module> float frameThrough (Module& module, float x, int i, int channels, int wanted)
{
    float y = 0.0f;
    for (int c = 0; c < channels; ++c)
    {
        const float out = module.processSample (x, c, i, cycle, i, cycle);
        if (c == wanted)
            y = out;
    }
    return y;
}

// Phase (radians) of `y` against sin (w n), n counted from `start`, over the last whole cycles in the buffer.
double phaseAgainstSine (const std::vector<float>& y, double w, size_t from)
{
    const auto cycles = (size_t)std::floor ((double)(y.size() - from) * w / twoPi);
    const auto length = (size_t)std::lround ((double)cycles * twoPi / w);
    double inPhase = 0.0, quadrature = 0.0;
    for (size_t n = y.size() - length; n < y.size(); ++n)
    {
        inPhase += y[n] * std::sin (w * (double)n);
        quadrature += y[n] * std::cos (w * (double)n);
    }
    return std::atan2 (quadrature, inPhase);
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Chorus

TEST (ChorusModule, ImpulseArrivesThroughEachVoiceAtItsDelayAndWeight)
{
    struct Case
    {
        double rate;
        int channels, channel;
        float weights[3]; // voice gains; each voice's share is its gain over their sum
    };
    // Depth 0: the voices read fixed delays of 15, 15.3 and 15.6 ms. The 12 kHz one-pole keeps each arrival's area
    // and delays it by p / (1 - p) samples, p = e^(-2 pi 12000 / rate); a small impulse meets tanh (1.3 s) / 1.15
    // where it is still 1.3 / 1.15 s.
    const Case cases[] = {
        {48000.0, 2, 0, {0.8f, 0.255f, 0.21f}}, {48000.0, 2, 1, {0.56f, 0.255f, 0.3f}},
        {44100.0, 2, 1, {0.56f, 0.255f, 0.3f}}, {48000.0, 1, 0, {0.8f, 0.3f, 0.3f}},
        {96000.0, 2, 0, {0.8f, 0.255f, 0.21f}},
    };
    const double amplitude = 1.0e-4;
    for (const auto& c : cases)
    {
        ChorusModule chorus;
        setConstant (chorus.depth, 0.0f);
        setUp (chorus, c.rate, c.channels);
        const int frames = (int)(c.rate * 0.02);
        std::vector<float> y;
        for (int i = 0; i < frames; ++i)
            y.push_back (frameThrough (chorus, i == 0 ? (float)amplitude : 0.0f, i, c.channels, c.channel));

        const double p = std::exp (-twoPi * 12000.0 / c.rate);
        const double sum = c.weights[0] + c.weights[1] + c.weights[2];
        for (int v = 0; v < 3; ++v)
        {
            const double delay = c.rate * (15.0 + 0.3 * v) / 1000.0;
            double area = 0.0, moment = 0.0;
            for (int n = (int)delay - 1; n <= (int)delay + 11; ++n)
            {
                area += y[(size_t)n];
                moment += (double)n * y[(size_t)n];
            }
            EXPECT_NEAR (area / (amplitude * 1.3 / 1.15), c.weights[v] / sum, 1.0e-4)
                << c.rate << " Hz, channel " << c.channel << ", voice " << v;
            EXPECT_NEAR (moment / area, delay + p / (1.0 - p), 0.01)
                << c.rate << " Hz, channel " << c.channel << ", voice " << v;
        }
    }
}

TEST (ChorusModule, VoicesSwingByTheDepthAtTheirOwnRates)
{
    struct Case
    {
        double rate;
        float depth, lfoHz;
    };
    const Case cases[] = {{48000.0, 100.0f, 10.0f}, {44100.0, 50.0f, 2.5f}, {96000.0, 30.0f, 0.1f}};
    // A ramp comes out of a delay d as the ramp d samples back, so after undoing the saturation and the one-pole
    // the output names the voices' weighted delay at every sample: voice v reads 15 + 0.3 v ms plus
    // 8 ms * depth * sin (n * 2 pi f_v / rate), its rate f_v being 0.8, 1 and 1.2 times the rate.
    const float factor[] = {0.8f, 1.0f, 1.2f};
    const double weights[2][3] = {{0.8, 0.255, 0.21}, {0.56, 0.255, 0.3}};
    for (const auto& c : cases)
    {
        ChorusModule chorus;
        setConstant (chorus.depth, c.depth);
        setConstant (chorus.rate, c.lfoHz);
        setUp (chorus, c.rate);
        const int frames = (int)(c.rate * 0.08);
        const double slope = 0.5 / frames;
        std::vector<float> y[2];
        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < 2; ++ch)
                y[ch].push_back (chorus.processSample ((float)(slope * i), ch, i, cycle, i, cycle));

        const double coefficient = 1.0 - std::exp (-75398.23 / c.rate);
        const double swing = c.rate * 0.008 * c.depth / 100.0;
        double worst = 0.0;
        for (int ch = 0; ch < 2; ++ch)
        {
            std::vector<double> state;
            for (const float v : y[ch])
                state.push_back (std::atanh (1.15 * v) / 1.3);
            for (int n = (int)(c.rate * 0.03); n < frames; ++n)
            {
                const double averaged = (state[(size_t)n] - state[(size_t)n - 1]) / coefficient + state[(size_t)n - 1];
                double expected = 0.0, sum = 0.0;
                for (int v = 0; v < 3; ++v)
                {
                    const float increment = factor[v] * c.lfoHz * juce::MathConstants<float>::twoPi / (float)c.rate;
                    const double d = c.rate * (15.0 + 0.3 * v) / 1000.0 + swing * std::sin ((double)increment * n);
                    expected += weights[ch][v] * d;
                    sum += weights[ch][v];
                }
                worst = std::max (worst, std::abs ((double)n - averaged / slope - expected / sum));
            }
        }
        EXPECT_LT (worst, 0.02) << c.rate << " Hz, depth " << c.depth;
    }
}

TEST (ChorusModule, SaturatesTheSmoothedVoicesByTanh)
{
    // A steady level comes through every voice alike: tanh (1.3 x) / 1.15 once the line has filled.
    for (const float level : {0.1f, 1.0f, -3.0f, 20.0f})
    {
        ChorusModule chorus;
        setConstant (chorus.depth, 100.0f);
        setUp (chorus, 48000.0);
        float y = 0.0f;
        for (int i = 0; i < 2000; ++i)
            y = frameThrough (chorus, level, i, 2, 0);
        EXPECT_NEAR (y, std::tanh (1.3f * level) / 1.15f, 1.0e-5f) << level;
    }
}

TEST (ChorusModule, KeepsTheFrameRules)
{
    expectModuleFrameRules<ChorusModule> (
        [] (ChorusModule& m, double sampleRate)
        {
            sweepFrameControls (m.frame, 1.0f);
            setSweep (m.depth, 100.0f, 10.0f);
            setSweep (m.rate, 0.3f, 10.0f);
            m.prepare ({sampleRate, 512, 2});
        },
        [] (ChorusModule& m) {
            return std::vector<SweptControl*>{&m.depth, &m.rate};
        });
}

// ---------------------------------------------------------------------------------------------------------------
// Flanger

namespace
{
// Gain in dB of the flanger at depth 0 (a fixed 5.05 ms) for a sine on both channels.
float flangerGainDb (double rate, float feedbackAmount, double frequency)
{
    FlangerModule flanger;
    setConstant (flanger.depth, 0.0f);
    setConstant (flanger.feedback, feedbackAmount);
    setUp (flanger, rate);
    return sineGainDb (flanger, (float)frequency, 0.5f, rate, 0.5);
}
} // namespace

TEST (FlangerModule, CombNotchesAndPeaksSitAtTheFixedDelay)
{
    // Input plus the input 5.05 ms later: notches at odd multiples of 1 / (2 * 5.05 ms), 99 Hz, peaks at multiples
    // of 198 Hz. The DC blocker turns the delayed copy a little at low frequencies, lifting the first notches by
    // 1.3 % and 0.5 %. Feedback F deepens the peaks to (2 - F) / (1 - F) and fills the notches to F / (1 + F).
    struct Notch
    {
        double rate, expected;
    };
    for (const Notch& n : {Notch{48000.0, 301.0}, Notch{48000.0, 497.5}, Notch{44100.0, 300.7}, Notch{44100.0, 497.3}})
    {
        double best = 0.0;
        float lowest = 1.0e9f;
        for (double f = 0.97 * n.expected; f <= 1.03 * n.expected; f += 0.001 * n.expected)
        {
            const float gain = flangerGainDb (n.rate, 0.0f, f);
            if (gain < lowest)
            {
                lowest = gain;
                best = f;
            }
        }
        EXPECT_NEAR (best / n.expected, 1.0, 0.002) << n.rate << " Hz rate, notch near " << n.expected;
        EXPECT_LT (lowest, -35.0f) << n.rate << " Hz rate, notch near " << n.expected;
    }

    struct Level
    {
        float feedbackAmount;
        double frequency, gainDb;
    };
    const Level levels[] = {
        {0.0f, 198.0, 5.91},  {0.0f, 396.0, 6.0},   {0.5f, 198.0, 9.03},  {0.5f, 396.0, 9.43},
        {0.5f, 497.5, -9.53}, {-0.5f, 198.0, 4.40}, {-0.5f, 396.0, 4.43}, {-0.5f, 495.0, 0.07},
    };
    for (const auto& l : levels)
        EXPECT_NEAR (flangerGainDb (48000.0, l.feedbackAmount, l.frequency), l.gainDb, 0.1)
            << "feedback " << l.feedbackAmount << ", " << l.frequency << " Hz";
}

TEST (FlangerModule, DelaySwingsByTheDepthWithTheChannelsHalfACycleApart)
{
    struct Case
    {
        double rate;
        float depth, lfoHz;
    };
    // Delay 5.05 ms + depth * 4.95 ms * sin (n * 2 pi f / rate), the right channel's sine starting at pi. An
    // impulse sent at n0 comes out of the interpolated read at sample n with weight 1 - |n - delay (n) - n0| (the
    // DC blocker takes away about 0.005 of it).
    const Case cases[] = {{48000.0, 100.0f, 5.0f}, {44100.0, 60.0f, 7.0f}, {96000.0, 25.0f, 1.0f}};
    for (const auto& c : cases)
    {
        FlangerModule flanger;
        setConstant (flanger.depth, c.depth);
        setConstant (flanger.rate, c.lfoHz);
        setUp (flanger, c.rate);
        const int spacing = (int)(c.rate * 0.012);
        const int frames = 20 * spacing;
        std::vector<float> y[2];
        for (int i = 0; i < frames; ++i)
        {
            const float x = i % spacing == 0 ? 1.0f : 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                y[ch].push_back (flanger.processSample (x, ch, i, cycle, i, cycle) - x);
        }
        const float increment = c.lfoHz * juce::MathConstants<float>::twoPi / (float)c.rate;
        for (int ch = 0; ch < 2; ++ch)
        {
            // The oscillator's phase is a float advanced by a float increment: follow it as it rounds.
            float phase = ch == 0 ? 0.0f : juce::MathConstants<float>::pi;
            double worst = 0.0;
            for (int n = 0; n < frames; ++n)
            {
                const double delay = c.rate * (5.05 + c.depth / 100.0 * 4.95 * std::sin ((double)phase)) / 1000.0;
                phase += increment;
                if (phase >= juce::MathConstants<float>::twoPi)
                    phase -= juce::MathConstants<float>::twoPi;
                if (n < spacing)
                    continue;
                const double late = (double)n - delay;
                const double sent = std::round (late / spacing) * spacing;
                const double expected = std::max (0.0, 1.0 - std::abs (late - sent));
                worst = std::max (worst, std::abs (y[ch][(size_t)n] - expected));
            }
            EXPECT_LT (worst, 0.02) << c.rate << " Hz, channel " << ch;
        }
    }
}

TEST (FlangerModule, FeedbackAtItsLimitsStaysBounded)
{
    for (const float amount : {-0.95f, 0.95f})
    {
        FlangerModule flanger;
        setConstant (flanger.depth, 100.0f);
        setConstant (flanger.rate, 20.0f);
        setConstant (flanger.feedback, amount);
        setUp (flanger, 48000.0);
        const auto out = rendered (flanger, toneTestSignal (2, 96000), 512);
        EXPECT_LT (peakOrInfinity (out), 40.0f) << amount;
    }
}

TEST (FlangerModule, KeepsTheFrameRules)
{
    expectModuleFrameRules<FlangerModule> (
        [] (FlangerModule& m, double sampleRate)
        {
            sweepFrameControls (m.frame, 0.0f);
            setSweep (m.depth, 10.0f, 100.0f);
            setSweep (m.rate, 20.0f, 0.1f);
            setSweep (m.feedback, -0.95f, 0.95f);
            m.prepare ({sampleRate, 512, 2});
        },
        [] (FlangerModule& m) {
            return std::vector<SweptControl*>{&m.depth, &m.rate, &m.feedback};
        });
}

// ---------------------------------------------------------------------------------------------------------------
// Phaser

namespace
{
struct PhaserCase
{
    double rate;
    float depth, order;
    int channel;
    float lfoHz;
    double startCycles; // the LFO position (cycles of the left sweep) at which the measurement is centred
};

// Phase of the phaser's wet output against a sine of `frequency`, measured around the case's LFO position.
double wetPhase (const PhaserCase& c, double frequency)
{
    PhaserModule phaser;
    setConstant (phaser.depth, c.depth);
    setConstant (phaser.rate, c.lfoHz);
    phaser.setOrder (c.order);
    setUp (phaser, c.rate);
    const int window = (int)(c.rate * 0.05);
    const int quiet = std::max (0, (int)(c.startCycles / c.lfoHz * c.rate) - window / 2);
    for (int i = 0; i < quiet; ++i)
        frameThrough (phaser, 0.0f, i, 2, c.channel);
    const double w = twoPi * frequency / c.rate;
    std::vector<float> y;
    for (int n = 0; n < window; ++n)
        y.push_back (frameThrough (phaser, (float)std::sin (w * n), quiet + n, 2, c.channel));
    return phaseAgainstSine (y, w, (size_t)window / 3);
}
} // namespace

TEST (PhaserModule, WetSignalTurnsByHalfACycleAtTheSweptFrequency)
{
    // Each stage turns by a quarter cycle at the sweep's frequency f = fmin + span (1 - cos (2 pi phase)) / 2
    // (fmin = (1 - 0.9 depth) 800 Hz, span to (3 depth + 1) 800 Hz; the right channel a quarter cycle on), so two
    // stages invert there. The feedback's one-sample loop moves the inversion a little above f: the expected
    // frequencies are those of the chain with its feedback. Order 4 inverts twice (3/2 cycles), order 6 thrice.
    struct Expected
    {
        PhaserCase c;
        double inverted[2];
    };
    const Expected cases[] = {
        {{48000.0, 0.0f, 2.0f, 0, 0.1f, 0.0}, {826.31, 0.0}},        // f = 800
        {{48000.0, 0.0f, 2.0f, 1, 0.1f, 0.0}, {826.31, 0.0}},        // f = 800
        {{48000.0, 0.0f, 4.0f, 0, 0.1f, 0.0}, {334.71, 2034.88}},    // f = 800
        {{48000.0, 50.0f, 2.0f, 0, 0.1f, 0.0}, {447.8, 0.0}},        // f = fmin = 440
        {{48000.0, 100.0f, 2.0f, 1, 0.25f, 0.25}, {3666.69, 0.0}},   // right at the top: 3200
        {{48000.0, 100.0f, 6.0f, 0, 0.25f, 0.5}, {889.46, 3335.51}}, // left at the top: 3200
        {{96000.0, 0.0f, 2.9f, 0, 0.1f, 0.0}, {812.86, 0.0}},        // f = 800, order 2.9 is 2 stages
    };
    for (const auto& e : cases)
        for (const double expected : e.inverted)
        {
            if (expected == 0.0)
                continue;
            // sin of the phase goes from below 0 to above 0 through -pi (and -3 pi) as the frequency rises.
            double low = 0.9 * expected, high = 1.1 * expected;
            ASSERT_LT (std::sin (wetPhase (e.c, low)), 0.0) << expected;
            ASSERT_GT (std::sin (wetPhase (e.c, high)), 0.0) << expected;
            for (int k = 0; k < 12; ++k)
            {
                const double middle = 0.5 * (low + high);
                (std::sin (wetPhase (e.c, middle)) < 0.0 ? low : high) = middle;
            }
            EXPECT_NEAR (0.5 * (low + high) / expected, 1.0, 0.004)
                << e.c.rate << " Hz, depth " << e.c.depth << ", order " << e.c.order << ", channel " << e.c.channel;
            EXPECT_LT (std::cos (wetPhase (e.c, 0.5 * (low + high))), -0.99) << expected;
        }
}

TEST (PhaserModule, TakesAnOrderChangeOnlyBetweenFrames)
{
    // The order set between the two channels of a frame reaches both channels from the next frame on.
    const auto input = moduleTestSignal (3000, 0.9f);
    PhaserModule changed, reference;
    for (auto* phaser : {&changed, &reference})
    {
        setConstant (phaser->depth, 80.0f);
        setConstant (phaser->rate, 3.0f);
        setUp (*phaser, 48000.0);
    }
    for (int i = 0; i < 3000; ++i)
    {
        const float x = input.left[(size_t)i], other = input.right[(size_t)i];
        if (i == 1000)
            reference.setOrder (5.0f);
        const float a = changed.processSample (x, 0, i, cycle, i, cycle);
        if (i == 999)
            changed.setOrder (5.0f);
        const float b = changed.processSample (other, 1, i, cycle, i, cycle);
        ASSERT_EQ (a, reference.processSample (x, 0, i, cycle, i, cycle)) << i;
        ASSERT_EQ (b, reference.processSample (other, 1, i, cycle, i, cycle)) << i;
    }
}

TEST (PhaserModule, StagesThatRejoinStartFromSilence)
{
    // Six stages ring with a loud signal, four then rest while two let the silence through; when all six return,
    // nothing of the old signal comes back.
    PhaserModule phaser;
    phaser.setOrder (6.0f);
    setUp (phaser, 48000.0);
    const auto loud = moduleTestSignal (2000, 1.0f);
    int i = 0;
    for (; i < 2000; ++i)
        for (int c = 0; c < 2; ++c)
            phaser.processSample (c == 0 ? loud.left[(size_t)i] : loud.right[(size_t)i], c, i, cycle, i, cycle);
    phaser.setOrder (2.0f);
    for (; i < 100000; ++i)
        frameThrough (phaser, 0.0f, i, 2, 0);
    phaser.setOrder (6.0f);
    float largest = 0.0f;
    for (; i < 101000; ++i)
        for (int c = 0; c < 2; ++c)
            largest = std::max (largest, std::abs (phaser.processSample (0.0f, c, i, cycle, i, cycle)));
    EXPECT_LT (largest, 1.0e-9f);
}

TEST (PhaserModule, KeepsTheFrameRules)
{
    for (const float order : {1.0f, 6.0f})
        expectModuleFrameRules<PhaserModule> (
            [order] (PhaserModule& m, double sampleRate)
            {
                sweepFrameControls (m.frame, 1.0f);
                setSweep (m.depth, 100.0f, 0.0f);
                setSweep (m.rate, 0.1f, 10.0f);
                m.setOrder (order);
                m.prepare ({sampleRate, 512, 2});
            },
            [] (PhaserModule& m) {
                return std::vector<SweptControl*>{&m.depth, &m.rate};
            });
}

// ---------------------------------------------------------------------------------------------------------------
// The oscillators, tanh and stage coefficients are computed by cheaper means than std::sin, std::cos, std::tan and
// std::tanh. Each module, every control sweeping and full-scale input, against the same steps with those functions
// at every sample: within 1e-5.

namespace
{
constexpr float twoPiF = juce::MathConstants<float>::twoPi;

// A sample's swept values, as the modules take them (Refresh mode over a cycle of `length`).
struct Swept
{
    float t, xi, m, gOut;
};

Swept sweptAt (const FxModuleFrame& frame, float x, int i, int length)
{
    const float t = (float)i / (float)length;
    const auto gain = [t] (const SweptControl& c)
    {
        const double dB = c.start() + ((double)c.end() - c.start()) * t;
        return (float)std::pow (10.0, dB / 20.0);
    };
    return {t, x * gain (frame.inputGain), frame.mix.sweep (t), gain (frame.outputGain)};
}

void sweepAll (FxModuleFrame& frame)
{
    frame.follow.set (1.0f);
    setSweep (frame.mix, 100.0f, 40.0f);
    setSweep (frame.inputGain, 0.0f, -3.0f);
    setSweep (frame.outputGain, -2.0f, 0.0f);
}

// Largest difference between `module` and `reference (x, channel, swept)` over a full-scale signal.
template <typename Module, typename Reference>
float largestDifference (Module& module, double rate, Reference&& reference)
{
    const int frames = (int)rate;
    const auto input = moduleTestSignal (frames, 1.0f / 1.2f);
    float largest = 0.0f;
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            const float x = ch == 0 ? input.left[(size_t)i] : input.right[(size_t)i];
            const float y = module.processSample (x, ch, i, frames, i, frames);
            const auto s = sweptAt (module.frame, x, i, frames);
            largest = std::max (largest, std::abs (y - s.gOut * (s.xi + (s.m / 100.0f) * (reference (ch, s) - s.xi))));
        }
    return largest;
}

} // namespace

TEST (ChorusModule, MatchesTheExactFunctionsWithinTheTolerance)
{
    for (const double rate : {44100.0, 96000.0})
    {
        ChorusModule chorus;
        sweepAll (chorus.frame);
        setSweep (chorus.depth, 100.0f, 20.0f);
        setSweep (chorus.rate, 10.0f, 0.2f);
        chorus.prepare ({rate, 512, 2});
        const float r = (float)rate;
        InterpolatedDelayLine line[2];
        for (auto& l : line)
            l.allocate (1.0, 0.0, 8192);
        float phase[2][3] = {}, smoothed[2] = {};
        const float gains[2][3] = {{0.8f, 0.3f * 0.85f, 0.3f * 0.7f}, {0.8f * 0.7f, 0.3f * 0.85f, 0.3f}};
        const float c = 1.0f - std::exp (-75398.23f / r);
        const float factor[3] = {0.8f, 1.0f, 1.2f}, offsetMs[3] = {0.0f, 0.3f, 0.6f};
        const float largest = largestDifference (
            chorus, rate,
            [&] (int ch, const Swept& s)
            {
                line[ch].write (s.xi);
                const float swing = r * 8.0f / 1000.0f * (chorus.depth.sweep (s.t) / 100.0f);
                float sum = 0.0f;
                for (int v = 0; v < 3; ++v)
                {
                    const auto sine = (float)std::sin ((double)phase[ch][v]);
                    phase[ch][v] += juce::jlimit (0.01f, 50.0f, factor[v] * chorus.rate.sweep (s.t)) * twoPiF / r;
                    while (phase[ch][v] >= twoPiF)
                        phase[ch][v] -= twoPiF;
                    const float base = r * offsetMs[v] / 1000.0f + r * 15.0f / 1000.0f;
                    sum += gains[ch][v] * line[ch].read (juce::jlimit (1.0f, 8191.0f, base + sine * swing));
                }
                line[ch].advance();
                smoothed[ch] =
                    (sum * (1.0f / (gains[ch][0] + gains[ch][1] + gains[ch][2])) - smoothed[ch]) * c + smoothed[ch];
                return std::tanh (1.3f * smoothed[ch]) / 1.15f;
            });
        EXPECT_LT (largest, 1.0e-5f) << rate;
    }
}

// The stereo runs take left and right side by side in lanes, the per-sample calls one channel at a time; blocks of 7
// give the chorus runs of an odd length, whose saturation pairs the last frame with itself.
TEST (ChorusModule, BlocksGiveWhatPerSampleCallsGive)
{
    expectBlocksGivePerSampleCalls<ChorusModule> (
        [] (ChorusModule& m)
        {
            setSweep (m.depth, 100.0f, 20.0f);
            setSweep (m.rate, 10.0f, 0.2f);
        },
        {512, 7});
}

TEST (FlangerModule, BlocksGiveWhatPerSampleCallsGive)
{
    expectBlocksGivePerSampleCalls<FlangerModule> (
        [] (FlangerModule& m)
        {
            setSweep (m.depth, 100.0f, 20.0f);
            setSweep (m.rate, 20.0f, 0.1f);
            setSweep (m.feedback, 0.9f, -0.9f);
        },
        {512, 7});
}

// The pair calls read and write both channels at once with the single-channel calls' arithmetic per lane.
TEST (StereoDelayLine, PairCallsGiveEachChannelWhatItsOwnCallsGive)
{
    StereoDelayLine paired, single;
    for (auto* line : {&paired, &single})
        line->allocate (1000.0, 0.03, 16); // 32 samples: the reads wrap round many times
    const auto input = moduleTestSignal (2000, 1.0f);
    int differing = 0;
    for (size_t i = 0; i < input.left.size(); ++i)
    {
        paired.writePair (FloatLanes::pair (input.left[i], input.right[i]));
        single.write (0, input.left[i]);
        single.write (1, input.right[i]);
        // Whole and fractional delays over the whole line, from 1 to the longest.
        const float delay = 1.0f + (paired.longestDelay() - 1.0f) * (0.5f + 0.5f * std::sin (0.37f * (float)i));
        for (const float d : {delay, std::floor (delay), paired.longestDelay(), 1.0f})
        {
            const FloatLanes both = paired.readPair (d);
            differing += (both.lane (0) != single.read (0, d)) + (both.lane (1) != single.read (1, d));
        }
        paired.advancePair();
        single.advance (0);
        single.advance (1);
    }
    EXPECT_EQ (differing, 0);
}

TEST (FlangerModule, MatchesTheExactFunctionsWithinTheTolerance)
{
    for (const double rate : {44100.0, 96000.0})
    {
        FlangerModule flanger;
        sweepAll (flanger.frame);
        setSweep (flanger.depth, 100.0f, 20.0f);
        setSweep (flanger.rate, 20.0f, 0.1f);
        setSweep (flanger.feedback, 0.9f, -0.9f);
        flanger.prepare ({rate, 512, 2});
        const float r = (float)rate;
        InterpolatedDelayLine line[2];
        for (auto& l : line)
            l.allocate (1.0, 0.0, 4096);
        float phase[2] = {0.0f, juce::MathConstants<float>::pi}, blockerIn[2] = {}, blockerOut[2] = {};
        const float largest =
            largestDifference (flanger, rate,
                               [&] (int ch, const Swept& s)
                               {
                                   const auto sine = (float)std::sin ((double)phase[ch]);
                                   phase[ch] += juce::jlimit (0.01f, 50.0f, flanger.rate.sweep (s.t)) * twoPiF / r;
                                   if (phase[ch] >= twoPiF)
                                       phase[ch] -= twoPiF;
                                   const float ms = juce::jlimit (
                                       0.1f, 10.0f, flanger.depth.sweep (s.t) * 0.01f * 4.95f * sine + 5.0499997f);
                                   const float y = line[ch].read (juce::jlimit (1.0f, 4095.0f, ms / 1000.0f * r));
                                   const float z = y - blockerIn[ch] + 0.995f * blockerOut[ch];
                                   blockerIn[ch] = y;
                                   blockerOut[ch] = z;
                                   line[ch].write (flanger.feedback.sweep (s.t) * z + s.xi);
                                   line[ch].advance();
                                   return s.xi + z;
                               });
        EXPECT_LT (largest, 1.0e-5f) << rate;
    }
}

TEST (PhaserModule, MatchesTheExactFunctionsWithinTheTolerance)
{
    for (const double rate : {44100.0, 96000.0})
    {
        PhaserModule phaser;
        sweepAll (phaser.frame);
        setSweep (phaser.depth, 100.0f, 20.0f);
        setSweep (phaser.rate, 10.0f, 0.1f);
        phaser.setOrder (6.0f);
        phaser.prepare ({rate, 512, 2});
        const float r = (float)rate;
        float lfo = 0.0f, right = 0.0f, state[2][6] = {}, last[2] = {};
        const auto coefficient = [r] (float cycles, float fmin, float span)
        {
            const float f = std::max (20.0f, fmin + span * (1.0f - std::cos (twoPiF * cycles)) / 2.0f);
            const float k = std::tan (std::min (0.49f * r, f) * juce::MathConstants<float>::pi / r);
            return (1.0f - k) / (1.0f + k);
        };
        const float largest = largestDifference (
            phaser, rate,
            [&] (int ch, const Swept& s)
            {
                float a = right;
                if (ch == 0)
                {
                    const float amount = juce::jlimit (0.0f, 1.0f, phaser.depth.sweep (s.t) * 0.01f);
                    const float fmin = (1.0f - 0.9f * amount) * 800.0f;
                    const float span = (3.0f * amount + 1.0f) * 800.0f - fmin;
                    a = coefficient (lfo, fmin, span);
                    right = coefficient (lfo + 0.25f >= 1.0f ? lfo + 0.25f - 1.0f : lfo + 0.25f, fmin, span);
                    lfo += phaser.rate.sweep (s.t) / r;
                    if (lfo >= 1.0f)
                        lfo -= 1.0f;
                }
                float y = 0.6f * last[ch] + s.xi;
                for (auto& z : state[ch])
                {
                    const float u = z - a * y;
                    z = u * a + y;
                    y = u;
                }
                return last[ch] = y;
            });
        EXPECT_LT (largest, 1.0e-5f) << rate;
    }
}

TEST (FastTanh, StaysCloseToTanhRelativelyNearZeroAndAbsolutelyBeyond)
{
    for (float x = -12.0f; x <= 12.0f; x += 0.000731f)
    {
        const double exact = std::tanh ((double)x);
        ASSERT_NEAR (fastTanh (x), exact, std::abs (x) < 0.125f ? 2.0e-7 * std::abs (exact) : 3.0e-7) << x;
    }
    EXPECT_EQ (fastTanh (1.0e-30f), 1.0e-30f);
    EXPECT_EQ (fastTanh (-100.0f), -1.0f);
    EXPECT_TRUE (std::isnan (fastTanh (NAN)));
}

// The four-lane tanh runs the scalar's steps lane by lane, so a block that uses it gives what per-sample calls give.
TEST (FastTanh, FourLanesGiveTheScalarValuesBitForBit)
{
    std::vector<float> xs{0.0f,
                          -0.0f,
                          0.125f,
                          -0.125f,
                          std::nextafter (0.125f, 0.0f),
                          9.0f,
                          -9.0f,
                          std::nextafter (9.0f, 0.0f),
                          1.0e-30f,
                          200.0f,
                          INFINITY,
                          -INFINITY,
                          NAN};
    for (float x = -11.0f; x <= 11.0f; x += 0.000377f)
        xs.push_back (x);
    while (xs.size() % 4 != 0)
        xs.push_back (0.5f);
    const auto bits = [] (float v)
    {
        std::uint32_t b;
        std::memcpy (&b, &v, sizeof (b));
        return b;
    };
    for (size_t i = 0; i < xs.size(); i += 4)
    {
        float lanes[4];
        fastTanh (FloatLanes::load (&xs[i])).store (lanes);
        for (size_t k = 0; k < 4; ++k)
        {
            const float expected = fastTanh (xs[i + k]);
            if (std::isnan (expected))
                EXPECT_TRUE (std::isnan (lanes[k]));
            else
                ASSERT_EQ (bits (lanes[k]), bits (expected)) << xs[i + k];
        }
    }
}

TEST (TrackedSinCos, FollowsAPhaseThroughWrapsJumpsAndRepeats)
{
    // An oscillator's phase, wrapped into 0..2 pi, asked for twice a step (two channels), now and then jumping.
    TrackedSinCos tracked;
    float phase = 0.0f;
    double worst = 0.0;
    for (int i = 0; i < 300000; ++i)
    {
        phase += i % 100000 < 50000 ? 0.0031f : 0.021f;
        if (i % 77777 == 0)
            phase += 2.5f;
        while (phase >= juce::MathConstants<float>::twoPi)
            phase -= juce::MathConstants<float>::twoPi;
        for (int repeat = 0; repeat < 2; ++repeat)
        {
            tracked.moveTo (phase);
            worst = std::max ({worst, std::abs (tracked.sine() - std::sin ((double)phase)),
                               std::abs (tracked.cosine() - std::cos ((double)phase))});
        }
    }
    EXPECT_LT (worst, 1.0e-12);
}
