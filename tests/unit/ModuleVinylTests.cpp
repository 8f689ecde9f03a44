#include "modules/VinylModule.h"

#include "ModulationModuleRun.h"
#include "ModuleControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Noise alone: silent input, mix 100, the Refresh mode over a cycle as long as the slice (no edge fades).
VinylModule& setUpVinyl (VinylModule& vinyl, float agePercent, double rate = 48000.0, int channels = 2)
{
    vinyl.frame.follow.set (1.0f);
    setConstant (vinyl.frame.mix, 100.0f);
    setConstant (vinyl.age, agePercent);
    vinyl.prepare ({rate, 512, (juce::uint32)channels});
    vinyl.setSeed (1234);
    return vinyl;
}

StereoSignal silence (int frames, bool stereo = true)
{
    return {std::vector<float> ((size_t)frames), stereo ? std::vector<float> ((size_t)frames) : std::vector<float>()};
}

double rms (const std::vector<float>& y)
{
    double sum = 0.0;
    for (const float v : y)
        sum += (double)v * v;
    return std::sqrt (sum / (double)y.size());
}

float peak (const std::vector<float>& y)
{
    float p = 0.0f;
    for (const float v : y)
        p = std::max (p, std::abs (v));
    return p;
}
} // namespace

TEST (VinylModule, NoiseGrowsWithTheAgeWithinItsBounds)
{
    struct Case
    {
        double rate;
        float age;
        double lowRms, highRms;
    };
    // Clicks reach at most 0.25 a, crackle 0.15 a, the hiss (a * 0.08 white noise low-passed) stays far below 0.2 a.
    // At 16 and 11.025 kHz the hiss filter's 8 kHz corner is held below the Nyquist frequency, so it stays stable.
    const Case cases[] = {
        {48000.0, 0.0f, 0.0, 0.0},     {48000.0, 50.0f, 0.01, 0.05},  {48000.0, 100.0f, 0.03, 0.12},
        {16000.0, 100.0f, 0.03, 0.12}, {11025.0, 100.0f, 0.03, 0.12}, {96000.0, 100.0f, 0.02, 0.12},
        {44100.0, 25.0f, 0.004, 0.03},
    };
    for (const auto& c : cases)
    {
        VinylModule vinyl;
        setUpVinyl (vinyl, c.age, c.rate);
        const auto out = runModuleInBlocks (vinyl, silence ((int)c.rate * 4), 512);
        const double a = c.age / 100.0;
        for (const auto* channel : {&out.left, &out.right})
        {
            EXPECT_GE (rms (*channel), c.lowRms) << c.rate << " " << c.age;
            EXPECT_LE (rms (*channel), c.highRms) << c.rate << " " << c.age;
            EXPECT_LE (peak (*channel), 0.6 * a) << c.rate << " " << c.age;
        }
        EXPECT_TRUE (c.age == 0.0f || out.left != out.right) << c.age;
    }
}

TEST (VinylModule, OneSampleBlocksDrawFreshNoiseEveryFrame)
{
    VinylModule vinyl;
    setUpVinyl (vinyl, 100.0f);
    const auto out = runModuleInBlocks (vinyl, silence (48000), 1);
    // Hiss alone changes from one sample to the next; a frozen draw would repeat.
    int repeats = 0;
    for (size_t i = 1; i < out.left.size(); ++i)
        repeats += out.left[i] == out.left[i - 1] ? 1 : 0;
    EXPECT_LT (repeats, 10);
    EXPECT_GT (rms (out.left), 0.03);
}

TEST (VinylModule, InstancesKeepTheirOwnNoiseState)
{
    // A second instance running interleaved with the first must not change it.
    VinylModule alone;
    setUpVinyl (alone, 100.0f);
    const auto expected = runModuleInBlocks (alone, silence (24000), 24000);

    VinylModule first, second;
    setUpVinyl (first, 100.0f);
    setUpVinyl (second, 100.0f);
    second.setSeed (99);
    StereoSignal got;
    for (int block = 0; block < 24000 / 480; ++block)
    {
        const auto part = runModuleInBlocks (first, silence (480), 480);
        runModuleInBlocks (second, silence (480), 480);
        got.left.insert (got.left.end(), part.left.begin(), part.left.end());
        got.right.insert (got.right.end(), part.right.begin(), part.right.end());
    }
    EXPECT_EQ (got.left, expected.left);
    EXPECT_EQ (got.right, expected.right);
}

TEST (VinylModule, LimitsStereoButNotMono)
{
    struct Case
    {
        int channels;
        float expectedPeak;
    };
    const Case cases[] = {{2, 1.0f}, {1, 3.0f}};
    for (const auto& c : cases)
    {
        VinylModule vinyl;
        setUpVinyl (vinyl, 0.0f, 48000.0, c.channels);
        StereoSignal loud{std::vector<float> (4800, 3.0f),
                          c.channels == 2 ? std::vector<float> (4800, -3.0f) : std::vector<float>()};
        const auto out = runModuleInBlocks (vinyl, loud, 512);
        EXPECT_FLOAT_EQ (out.left.back(), c.expectedPeak) << c.channels;
    }
}

TEST (VinylModule, FadesTheSliceEdgesAndPassesEmptySegments)
{
    VinylModule vinyl;
    setUpVinyl (vinyl, 0.0f);
    vinyl.frame.follow.set (0.0f);
    // 10 ms fades at 48 kHz: silent at the slice start, half-way up (sin 45 degrees) after 240 samples.
    EXPECT_EQ (vinyl.processSample (0.5f, 0, 0, 48000, 0, 96000, 0), 0.0f);
    EXPECT_NEAR (vinyl.processSample (0.5f, 0, 240, 48000, 240, 96000, 1), 0.5f * std::sqrt (0.5f), 1.0e-4f);
    EXPECT_EQ (vinyl.processSample (0.5f, 0, 24000, 48000, 24000, 96000, 2), 0.5f);
    EXPECT_EQ (vinyl.processSample (0.7f, 0, 0, 0, 0, 96000, 3), 0.7f);
    EXPECT_EQ (vinyl.processSample (0.7f, 0, 0, 48000, 0, 0, 4), 0.7f);
}

TEST (VinylModule, KeepsTheFrameRules)
{
    expectModuleFrameRules<VinylModule> (
        [] (VinylModule& m, double sampleRate)
        {
            sweepFrameControls (m.frame, 0.0f);
            setSweep (m.age, 20.0f, 100.0f);
            m.prepare ({sampleRate, 512, 2});
            m.setSeed (7);
        },
        [] (VinylModule& m) { return std::vector<SweptControl*>{&m.age}; });
}

TEST (VinylModule, ClicksComeAtTheirDensityAndSize)
{
    // Each sample draws a click with probability p = 0.18 a at an amplitude 0.25 a k, k uniform in 0..1, for an
    // age a of 0..1: white noise of variance p (0.25 a)^2 / 3 - (p 0.25 a / 2)^2 around its mean. The second
    // difference (a gain of 6 on white power, 0 on the mean) keeps the single-sample clicks whole and leaves the
    // slow rumble, the crackle and any DC blocking next to nothing; the hiss (uniform noise of 0.08 a low-passed at
    // 8 kHz) adds what the same low-pass gives through it.
    juce::dsp::IIR::Filter<float> lowpass (juce::dsp::IIR::Coefficients<float>::makeLowPass (48000.0, 8000.0, 0.707f));
    std::vector<double> response;
    for (int i = 0; i < 512; ++i)
        response.push_back (lowpass.processSample (i == 0 ? 1.0f : 0.0f));
    double hissThroughDifference = 0.0;
    for (size_t i = 0; i < response.size(); ++i)
    {
        const double d = response[i] - 2.0 * (i >= 1 ? response[i - 1] : 0.0) + (i >= 2 ? response[i - 2] : 0.0);
        hissThroughDifference += d * d;
    }
    for (const float age : {100.0f, 50.0f, 25.0f})
    {
        VinylModule vinyl;
        setUpVinyl (vinyl, age, 48000.0, 1); // mono: no limiting
        const auto out = runModuleInBlocks (vinyl, silence (192000, false), 512);
        double power = 0.0;
        for (size_t i = 2; i < out.left.size(); ++i)
        {
            const double d = (double)out.left[i] - 2.0 * out.left[i - 1] + out.left[i - 2];
            power += d * d;
        }
        power /= (double)(out.left.size() - 2);
        const double a = age / 100.0;
        const double p = 0.18 * a;
        const double clicks = 6.0 * (p * std::pow (0.25 * a, 2.0) / 3.0 - std::pow (p * 0.25 * a / 2.0, 2.0));
        const double hiss = std::pow (0.08 * a, 2.0) / 3.0 * hissThroughDifference;
        EXPECT_NEAR (power / (clicks + hiss), 1.0, 0.04) << "age " << age << ", clicks " << clicks << ", hiss " << hiss;
    }
}

namespace
{
// Power in the octave bands 100-200 Hz .. 6.4-12.8 kHz in dB, from Hann-windowed 4096-sample frames.
std::vector<double> octaveBandLevels (const std::vector<float>& y, double rate)
{
    constexpr int order = 12, size = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window ((size_t)size, juce::dsp::WindowingFunction<float>::hann, false);
    std::vector<double> power (size / 2, 0.0);
    std::vector<float> frame (2 * size);
    for (size_t start = 0; start + size <= y.size(); start += size)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        std::copy_n (y.begin() + (long)start, size, frame.begin());
        window.multiplyWithWindowingTable (frame.data(), (size_t)size);
        fft.performFrequencyOnlyForwardTransform (frame.data());
        for (int k = 0; k < size / 2; ++k)
            power[(size_t)k] += (double)frame[(size_t)k] * frame[(size_t)k];
    }
    std::vector<double> levels;
    for (double low = 100.0; low < 10000.0; low *= 2.0)
    {
        double sum = 0.0;
        for (int k = 0; k < size / 2; ++k)
            if (const double f = k * rate / size; f >= low && f < 2.0 * low)
                sum += power[(size_t)k];
        levels.push_back (10.0 * std::log10 (sum));
    }
    return levels;
}

double mean (const std::vector<float>& y)
{
    double sum = 0.0;
    for (const float v : y)
        sum += v;
    return sum / (double)y.size();
}
} // namespace

TEST (VinylModule, NoiseOnSilenceCarriesNoDc)
{
    // Clicks are positive only; left in, they offset the output by -56 dBFS at age 25 and -32 dBFS at age 100.
    // Below -70 dBFS over four seconds.
    for (const float age : {25.0f, 50.0f, 100.0f})
        for (const int channels : {1, 2})
        {
            VinylModule vinyl;
            setUpVinyl (vinyl, age, 48000.0, channels);
            const auto out = runModuleInBlocks (vinyl, silence (4 * 48000, channels == 2), 512);
            EXPECT_LT (std::abs (mean (out.left)), 3.0e-4) << "age " << age << ", channels " << channels;
            if (channels == 2)
            {
                EXPECT_LT (std::abs (mean (out.right)), 3.0e-4) << "age " << age;
            }
        }
}

TEST (VinylModule, RemovingTheDcLeavesTheSpectrumAbove100Hz)
{
    // Octave levels (dB) of this seed's noise measured before its DC was removed: the high-pass must not touch them.
    struct Case
    {
        float age;
        std::vector<double> levels;
    };
    const Case cases[] = {
        {50.0f, {33.476, 34.736, 36.676, 39.820, 42.720, 45.482, 46.781}},
        {100.0f, {41.765, 42.328, 44.386, 47.342, 50.062, 52.993, 54.903}},
    };
    for (const auto& c : cases)
    {
        VinylModule vinyl;
        setUpVinyl (vinyl, c.age);
        const auto out = runModuleInBlocks (vinyl, silence (8 * 48000), 512);
        const auto levels = octaveBandLevels (out.left, 48000.0);
        ASSERT_EQ (levels.size(), c.levels.size());
        for (size_t band = 0; band < levels.size(); ++band)
            EXPECT_NEAR (levels[band], c.levels[band], 0.05) << "age " << c.age << ", band from " << 100 * (1 << band);
    }
}
