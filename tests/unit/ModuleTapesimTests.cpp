#include "TapesimModule.h"

#include "ModulationModuleRun.h"
#include "ModuleControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int cycle = 1 << 24;

TapesimModule& setUpTape (TapesimModule& tape, float wowPercent, float flutterPercent, double rate)
{
    setConstant (tape.frame.mix, 100.0f);
    setConstant (tape.wow, wowPercent);
    setConstant (tape.flutter, flutterPercent);
    tape.prepare ({rate, 512, 2});
    return tape;
}

// Output of one channel (the left unless `right`) for a sine on both channels.
std::vector<float> sineThrough (TapesimModule& tape, double frequency, float amplitude, double rate, int frames,
                                bool right = false)
{
    std::vector<float> y;
    for (int i = 0; i < frames; ++i)
    {
        const float x = amplitude * (float)std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate);
        const float left = tape.processSample (x, 0, i, cycle, i, cycle);
        const float other = tape.processSample (x, 1, i, cycle, i, cycle);
        y.push_back (right ? other : left);
    }
    return y;
}

double rmsFrom (const std::vector<float>& y, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < y.size(); ++i)
        sum += (double)y[i] * y[i];
    return std::sqrt (sum / (double)(y.size() - from));
}

// Frequencies between successive upward zero crossings.
std::vector<double> frequencyTrack (const std::vector<float>& y, size_t from, double rate)
{
    std::vector<double> track;
    double last = -1.0;
    for (size_t i = from + 1; i < y.size(); ++i)
        if (y[i - 1] < 0.0f && y[i] >= 0.0f)
        {
            const double crossing = (double)(i - 1) + y[i - 1] / (double)(y[i - 1] - y[i]);
            if (last >= 0.0)
                track.push_back (rate / (crossing - last));
            last = crossing;
        }
    return track;
}

// The lag (in track entries) between minLag and maxLag at which `later` delayed by it best matches `track`.
size_t strongestLag (const std::vector<double>& track, const std::vector<double>& later, size_t minLag, size_t maxLag)
{
    double mean = 0.0;
    for (const double f : track)
        mean += f;
    mean /= (double)track.size();
    size_t best = minLag;
    double bestScore = -1.0e300;
    for (size_t lag = minLag; lag <= maxLag; ++lag)
    {
        double score = 0.0;
        const size_t count = std::min (track.size(), later.size()) - lag;
        for (size_t k = 0; k < count; ++k)
            score += (track[k] - mean) * (later[k + lag] - mean);
        score /= (double)count;
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}
} // namespace

TEST (TapesimModule, ColoursLikeTheTapeResponse)
{
    struct Case
    {
        double rate, frequency, gainDb;
    };
    // The fixed cascade (-2.5 dB at 20 Hz, +0.8 dB at 3.6 kHz, -2.9 dB at 15 kHz, -14.5 dB at 20 kHz at 48 kHz),
    // times the core's fixed scaling of -0.43 dB; at 96 kHz every frequency doubles.
    const Case cases[] = {
        {48000.0, 20.0, -2.945},    {48000.0, 100.0, -0.383},    {48000.0, 1000.0, -0.634}, {48000.0, 3600.0, 0.401},
        {48000.0, 15000.0, -3.355}, {48000.0, 20000.0, -14.904}, {96000.0, 40.0, -2.945},   {96000.0, 30000.0, -3.355},
    };
    for (const auto& c : cases)
    {
        TapesimModule tape;
        setUpTape (tape, 0.0f, 0.0f, c.rate);
        const int frames = (int)c.rate * 2;
        const auto y = sineThrough (tape, c.frequency, 0.01f, c.rate, frames);
        const double levelDb = 20.0 * std::log10 (rmsFrom (y, (size_t)frames / 2) * std::sqrt (2.0) / 0.01);
        EXPECT_NEAR (levelDb, c.gainDb, 0.05) << c.rate << " Hz rate, " << c.frequency << " Hz";
    }
}

TEST (TapesimModule, RidesTheGainOfLoudSignalsAndSaturatesWithTheAmount)
{
    // A 1 kHz tone: below the -12.7 dB threshold only the response and fixed scaling apply; a loud one is ridden
    // down by 0.8 dB per dB of excess. More wow and flutter drive the asinh harder (1 + 1.57 at full amount), which
    // the -4 dB compensation and the rider leave near the same level but with a stronger third harmonic.
    struct Case
    {
        float wowPercent, flutterPercent, amplitude;
        double lowDb, highDb;       // output level relative to the input
        double lowThird, highThird; // third harmonic relative to the fundamental, dB
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.01f, -0.7, -0.55, -200.0, -60.0},
        {0.0f, 0.0f, 0.9f, -10.5, -9.5, -36.0, -29.0},
        {100.0f, 100.0f, 0.9f, -10.2, -9.1, -29.0, -23.0},
    };
    for (const auto& c : cases)
    {
        TapesimModule tape;
        setUpTape (tape, c.wowPercent, c.flutterPercent, 48000.0);
        const auto y = sineThrough (tape, 1000.0, c.amplitude, 48000.0, 48000 * 8);
        const size_t from = y.size() - 48000;
        const double levelDb = 20.0 * std::log10 (rmsFrom (y, from) * std::sqrt (2.0) / c.amplitude);
        // The wobble of wow and flutter smears the harmonics: measure each over a narrow band of correlations.
        const auto bandLevel = [&] (double centre)
        {
            double best = 0.0;
            for (double f = centre * 0.99; f <= centre * 1.01; f += centre * 0.0005)
            {
                double re = 0.0, im = 0.0;
                for (size_t i = from; i < y.size(); ++i)
                {
                    const double phase = juce::MathConstants<double>::twoPi * f * (double)i / 48000.0;
                    re += y[i] * std::cos (phase);
                    im += y[i] * std::sin (phase);
                }
                best = std::max (best, std::hypot (re, im));
            }
            return best;
        };
        const double thirdDb = 20.0 * std::log10 (bandLevel (3000.0) / bandLevel (1000.0) + 1.0e-12);
        EXPECT_GE (levelDb, c.lowDb) << c.wowPercent << " " << c.amplitude;
        EXPECT_LE (levelDb, c.highDb) << c.wowPercent << " " << c.amplitude;
        EXPECT_GE (thirdDb, c.lowThird) << c.wowPercent << " " << c.amplitude;
        EXPECT_LE (thirdDb, c.highThird) << c.wowPercent << " " << c.amplitude;
    }
}

TEST (TapesimModule, WowAndFlutterSwingThePitchAtTheirRates)
{
    struct Case
    {
        float wowPercent, flutterPercent;
        double period, deviation; // seconds; Hz at 2 kHz
        double rightLead;         // the right channel's oscillator offset, in cycles
    };
    // Wow: a delay swing of 0.0012 s at 0.5 Hz, so 2 kHz * 0.0012 * pi Hz. Flutter: 0.00015 s of a 6 Hz shape whose
    // slope peaks at 2.6 / 1.4 of a sine's.
    const double twoPi = juce::MathConstants<double>::twoPi;
    const Case cases[] = {
        {100.0f, 0.0f, 2.0, 2000.0 * 0.0012 * twoPi * 0.5, 0.31},
        {0.0f, 100.0f, 1.0 / 6.0, 2000.0 * 0.00015 * 2.6 / 1.4 * twoPi * 6.0, 0.47},
    };
    const double rate = 48000.0;
    for (const auto& c : cases)
    {
        TapesimModule tape;
        setUpTape (tape, c.wowPercent, c.flutterPercent, rate);
        const auto y = sineThrough (tape, 2000.0, 0.01f, rate, (int)rate * 7);
        const auto track = frequencyTrack (y, (size_t)rate, rate);
        ASSERT_GT (track.size(), 1000u) << c.wowPercent;
        const auto [low, high] = std::minmax_element (track.begin(), track.end());
        EXPECT_NEAR ((*high - *low) / 2.0, c.deviation, 0.05 * c.deviation) << c.wowPercent;
        // About 2000 entries a second: the strongest lag within half to one and a half periods is the period.
        const double perSecond = (double)track.size() / 6.0;
        const auto lag =
            strongestLag (track, track, (size_t)(0.5 * c.period * perSecond), (size_t)(1.5 * c.period * perSecond));
        EXPECT_NEAR ((double)lag / perSecond, c.period, 0.02 * c.period) << c.wowPercent;

        // The right channel runs the same swing ahead by its offset: the left one gets there `lead` cycles later.
        TapesimModule again;
        setUpTape (again, c.wowPercent, c.flutterPercent, rate);
        const auto rightTrack =
            frequencyTrack (sineThrough (again, 2000.0, 0.01f, rate, (int)rate * 7, true), (size_t)rate, rate);
        const auto behind = strongestLag (rightTrack, track, 0, (size_t)(c.period * perSecond));
        EXPECT_NEAR ((double)behind / perSecond / c.period, c.rightLead, 0.02) << c.wowPercent;
    }
}

TEST (TapesimModule, TheRightChannelRunsItsOscillatorsOffsetAndOtherChannelsPass)
{
    TapesimModule tape;
    setUpTape (tape, 100.0f, 100.0f, 48000.0);
    float largestDifference = 0.0f;
    for (int i = 0; i < 48000; ++i)
    {
        const float x = 0.5f * std::sin (0.13f * (float)i);
        const float left = tape.processSample (x, 0, i, cycle, i, cycle);
        const float right = tape.processSample (x, 1, i, cycle, i, cycle);
        largestDifference = std::max (largestDifference, std::abs (left - right));
        ASSERT_EQ (tape.processSample (x, 2, i, cycle, i, cycle), x);
    }
    EXPECT_GT (largestDifference, 0.05f);
}

TEST (TapesimModule, KeepsTheFrameRules)
{
    expectModuleFrameRules<TapesimModule> (
        [] (TapesimModule& m, double sampleRate)
        {
            sweepFrameControls (m.frame, 0.0f);
            setSweep (m.wow, 10.0f, 90.0f);
            setSweep (m.flutter, 80.0f, 5.0f);
            m.prepare ({sampleRate, 512, 2});
        },
        [] (TapesimModule& m) {
            return std::vector<SweptControl*>{&m.wow, &m.flutter};
        });
}
