#include "modules/TapesimModule.h"

#include "ModulationModuleRun.h"
#include "ModuleControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

namespace
{
// The tape computed as written, one sample at a time: library sines in double, JUCE's delay lines, the seven
// sections in double, asinh and log10 in double, every decibel value by std::pow.
class ExactTape
{
public:
    ExactTape (const TapesimModule& m, double sampleRate) : module (m), rate ((float)sampleRate)
    {
        for (auto& line : lines)
        {
            line.prepare ({sampleRate, 512, 1});
            line.setMaximumDelayInSamples (1 + (int)(0.01 * sampleRate));
            line.reset();
        }
    }

    float process (float x, int channel, int pos, int length)
    {
        const float t = moduleProgress (module.frame.follow.get(), pos, length, pos, length);
        const float s = (float)exactGain (module.frame.inputGain, pos, length) * x;
        const float gOut = (float)exactGain (module.frame.outputGain, pos, length);
        const float m = module.frame.mix.sweep (t);
        const float w = module.wow.sweep (t), f = module.flutter.sweep (t);
        if (channel == 0)
        {
            wowPhase += 0.5f / rate;
            if (wowPhase >= 1.0f)
                wowPhase -= 1.0f;
            flutterPhase += 6.0f / rate;
            if (flutterPhase >= 1.0f)
                flutterPhase -= 1.0f;
        }
        const double twoPi = juce::MathConstants<double>::twoPi;
        const double theta = twoPi * ((channel == 0 ? 0.0 : 0.47) + flutterPhase);
        const double shape = (0.3 * std::sin (3.0 * theta) + std::sin (theta) + 0.1 * std::sin (7.0 * theta)) / 1.4;
        const double wowSine = std::sin (twoPi * ((channel == 0 ? 0.0 : 0.31) + wowPhase));
        const double delay =
            1.0 + (wowSine + 1.0) * w * 0.01 * 0.0012 * rate + (shape + 1.0) * f * 0.01 * 0.00015 * rate;
        auto& line = lines[(size_t)channel];
        line.pushSample (0, s);
        const float d = line.popSample (0, (float)std::max (1.0, std::min (delay, rate * 0.01 - 1.0)));

        const float amount = juce::jlimit (0.0f, 1.0f, (w + f) * 0.005f);
        if (std::abs (amount - lastAmount) > 0.0001f)
        {
            lastAmount = amount;
            drive = 1.0f + 1.57f * amount;
            compensation = (float)std::pow (10.0, -0.2 * amount);
        }
        return s + m / 100.0f * (gOut * core (d, channel) - s);
    }

private:
    float core (float x, int channel)
    {
        static constexpr double sections[7][6] = {
            {0.9981580269373409, 0.0013065865481620173, 1.7103187689388812e-06, 1, -1.4084507042253522, -1},
            {0.6945392064508507, 0.16674411081720877, 0.04003171920891284, 1, 0.21283601105429645, 0},
            {0.9000690658845932, 0.07083697174515743, 0.0055749905826311605, 1, -0.06579517991431238, 0},
            {0.15922655695224278, 0.2705524423691134, 0.4597136650630904, 0, 0, 1},
            {0.12757855485256994, 0.19245181559719396, 0.29031290854060227, 1, -0.3258276209395677, 0},
            {0.9982581717351752, 0.0018058847135218321, 3.2669099946992355e-06, 1, 0.07600358944930206, 0},
            {0.9158097717935422, 0.12667184037058246, 0.017520838537730343, 1, 0, 0},
        };
        float y = x;
        for (int k = 0; k < 7; ++k)
        {
            const double* c = sections[k];
            auto& s = states[(size_t)channel][(size_t)k];
            const double v = y, w = v - s[1];
            const double band = c[0] * s[0] + c[1] * w, low = s[1] + c[1] * s[0] + c[2] * w;
            s[0] = 2.0 * band - s[0];
            s[1] = 2.0 * low - s[1];
            y = (float)(c[3] * v + c[4] * band + c[5] * low);
        }
        const double m = std::asinh ((double)drive * y) * 1.597717524;
        const double level = std::abs (m) * compensation;
        const double levelDb = level > 0.0 ? std::max (20.0 * std::log10 (level), -100.0) : -100.0;
        const double over = levelDb - -12.69999869912863;
        const double target = (over > 0.0 ? (0.19999999761581425 - 1.0) * over : 0.0) + 1.0e-25;
        double& envelope = envelopes[(size_t)channel];
        envelope = target + (envelope - target) * (envelope < target ? 0.9998616740232795 : 0.9997916883696524);
        const double dB = envelope - 1.0e-25;
        const double gain = dB > -100.0 ? std::pow (10.0, dB / 20.0) : 0.0;
        return (float)(0.812830627 * 0.676083088 * 1.083927155 * compensation * m * gain);
    }

    const TapesimModule& module;
    float rate;
    std::array<juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>, 2> lines;
    std::array<std::array<std::array<double, 2>, 7>, 2> states{};
    std::array<double, 2> envelopes{1.0e-25, 1.0e-25};
    float wowPhase = 0.0f, flutterPhase = 0.0f, lastAmount = 0.0f, drive = 1.0f, compensation = 1.0f;
};
} // namespace

TEST (TapesimModule, StaysWithinMinus100DecibelsOfTheExactComputationInBlocksAndSampleBySample)
{
    // Full scale behind +24 dB of input gain, every control sweeping over a cycle, wow plus flutter moving the drive.
    const int length = 12000;
    const auto input = moduleTestSignal (4 * length, 1.0f);
    for (const bool sampleBySample : {false, true})
    {
        TapesimModule tape;
        sweepFrameControls (tape.frame, 1.0f);
        setSweep (tape.frame.inputGain, 24.0f, -12.0f);
        setSweep (tape.frame.outputGain, -24.0f, 6.0f);
        setSweep (tape.frame.mix, 100.0f, 60.0f);
        setSweep (tape.wow, 0.0f, 100.0f);
        setSweep (tape.flutter, 100.0f, 30.0f);
        tape.prepare ({48000.0, 512, 2});
        ExactTape exact (tape, 48000.0);
        // processBlock runs stereo frames side by side; processSample one channel at a time.
        auto out = input;
        if (sampleBySample)
            for (size_t i = 0; i < input.left.size(); ++i)
            {
                const int pos = (int)i % length;
                out.left[i] = tape.processSample (input.left[i], 0, pos, length, pos, length);
                out.right[i] = tape.processSample (input.right[i], 1, pos, length, pos, length);
            }
        else
            out = runModuleInBlocks (tape, input, 512, length);
        float worst = 0.0f;
        for (size_t i = 0; i < input.left.size(); ++i)
        {
            const int pos = (int)i % length;
            worst = std::max (worst, std::abs (out.left[i] - exact.process (input.left[i], 0, pos, length)));
            worst = std::max (worst, std::abs (out.right[i] - exact.process (input.right[i], 1, pos, length)));
        }
        EXPECT_LT (worst, 1.0e-5f) << (sampleBySample ? "sample by sample" : "in blocks");
        EXPECT_GT (worst, 0.0f); // the module computes its own way, not a copy of the above
    }
}

TEST (TapeMachine, PairedCoresGiveEachChannelWhatOneCoreGivesIt)
{
    // Runs of frames through two paired cores against two cores a sample at a time: quiet stretches below the
    // rider's threshold and loud ones far above it (the envelope rising and falling), the drive and compensation
    // moving every frame as wow and flutter move them.
    const int frames = 48000;
    const auto input = moduleTestSignal (frames, 1.0f);
    std::array<TapeMachine, 2> paired, single;
    std::vector<float> left (64), right (64), drives (64), compensations (64);
    int differing = 0;
    for (int start = 0; start < frames; start += 64)
    {
        for (int k = 0; k < 64; ++k)
        {
            const int i = start + k;
            const float loudness = (i / 6000) % 2 == 0 ? 0.05f : 4.0f;
            const float amount = 0.5f + 0.5f * std::sin (0.001f * (float)i);
            left[(size_t)k] = loudness * input.left[(size_t)i];
            right[(size_t)k] = loudness * input.right[(size_t)i];
            drives[(size_t)k] = 1.0f + 1.57f * amount;
            compensations[(size_t)k] = std::pow (10.0f, -0.2f * amount);
        }
        std::array<float, 64> expectedLeft, expectedRight;
        for (size_t k = 0; k < 64; ++k)
        {
            for (auto& core : single)
            {
                core.drive = drives[k];
                core.compensation = compensations[k];
            }
            expectedLeft[k] = single[0].process (left[k]);
            expectedRight[k] = single[1].process (right[k]);
        }
        TapeMachine::Pair cores (paired[0], paired[1]);
        cores.process (left.data(), right.data(), drives.data(), compensations.data(), 64);
        cores.store();
        for (size_t k = 0; k < 64; ++k)
            differing += (left[k] != expectedLeft[k]) + (right[k] != expectedRight[k]);
    }
    EXPECT_EQ (differing, 0);
}

TEST (TapesimModule, BlocksGiveWhatPerSampleCallsGive)
{
    expectBlocksGivePerSampleCalls<TapesimModule> (
        [] (TapesimModule& m)
        {
            setSweep (m.wow, 0.0f, 100.0f);
            setSweep (m.flutter, 100.0f, 30.0f);
        },
        {512, 7});
}
