#include "modules/ReverbModule.h"

#include "ModulationModuleRun.h"
#include "ModuleControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr int cycle = 1 << 26;

void setShape (ReverbModule& reverb, float tailSeconds, float preDelayShare, float diffusionPercent)
{
    reverb.tail.setStart (tailSeconds);
    reverb.preDelay.setStart (preDelayShare);
    reverb.diffusion.setStart (diffusionPercent);
}

ReverbModule& setUpReverb (ReverbModule& reverb, float tailSeconds, float preDelayShare, float diffusionPercent,
                           double rate)
{
    setConstant (reverb.frame.mix, 100.0f);
    setShape (reverb, tailSeconds, preDelayShare, diffusionPercent);
    reverb.prepare ({rate, 512, 2});
    return reverb;
}

// Outputs of both channels for `frames` frames of `left` and `right` (0 beyond their ends).
StereoSignal through (ReverbModule& reverb, const std::vector<float>& left, const std::vector<float>& right, int frames)
{
    StereoSignal out;
    for (int i = 0; i < frames; ++i)
    {
        const float l = i < (int)left.size() ? left[(size_t)i] : 0.0f;
        const float r = i < (int)right.size() ? right[(size_t)i] : 0.0f;
        out.left.push_back (reverb.processSample (l, 0, i, cycle, i, cycle));
        out.right.push_back (reverb.processSample (r, 1, i, cycle, i, cycle));
    }
    return out;
}

int firstAbove (const std::vector<float>& y, float level)
{
    const auto it = std::find_if (y.begin(), y.end(), [level] (float v) { return std::abs (v) > level; });
    return it == y.end() ? -1 : (int)(it - y.begin());
}

// Level in dB of each 50 ms window of `y` from `from` on.
std::vector<double> windowLevelsDb (const std::vector<float>& y, size_t from, double rate)
{
    const auto window = (size_t)(rate * 0.05);
    std::vector<double> levels;
    for (size_t start = from; start + window <= y.size(); start += window)
    {
        double sum = 0.0;
        for (size_t i = start; i < start + window; ++i)
            sum += (double)y[i] * y[i];
        levels.push_back (10.0 * std::log10 (sum / (double)window + 1.0e-30));
    }
    return levels;
}

// Decay in dB per second of the least-squares line through `levels` (windows 50 ms apart).
double decayRateDbPerSecond (const std::vector<double>& levels)
{
    const double n = (double)levels.size();
    double st = 0.0, sl = 0.0, stt = 0.0, stl = 0.0;
    for (size_t i = 0; i < levels.size(); ++i)
    {
        const double t = 0.05 * (double)i;
        st += t;
        sl += levels[i];
        stt += t * t;
        stl += t * levels[i];
    }
    return -(n * stl - st * sl) / (n * stt - st * st);
}

// A 200 ms burst of tones from `lowHz` to `highHz`, 10 Hz apart, on both channels.
std::vector<float> toneBurst (double rate, double lowHz = 600.0, double highHz = 600.0)
{
    std::vector<float> burst ((size_t)(rate * 0.2));
    const int tones = 1 + (int)((highHz - lowHz) / 10.0);
    for (int k = 0; k < tones; ++k)
        for (size_t i = 0; i < burst.size(); ++i)
            burst[i] += 0.5f / (float)tones *
                        (float)std::sin (juce::MathConstants<double>::twoPi * (lowHz + 10.0 * k) * (double)i / rate +
                                         0.7 * k * k);
    return burst;
}
} // namespace

TEST (ReverbModule, ThePreDelayMovesTheOnsetByItsTime)
{
    // An impulse on one channel: the reverb's first sound comes the pre-delay later than without one. The
    // pre-delay control is a share of 250 ms; above 100 it acts as 100.
    struct Case
    {
        double rate;
        int channel;
        float preDelayShare;
        double milliseconds;
    };
    const Case cases[] = {
        {48000.0, 0, 40.0f, 100.0}, {48000.0, 0, 100.0f, 250.0}, {48000.0, 0, 250.0f, 250.0},
        {48000.0, 1, 40.0f, 100.0}, {44100.0, 0, 20.0f, 50.0},   {96000.0, 1, 8.0f, 20.0},
    };
    for (const auto& c : cases)
    {
        int onsets[2] = {};
        int otherSide = 0;
        for (const float share : {0.0f, c.preDelayShare})
        {
            ReverbModule reverb;
            setUpReverb (reverb, 2.0f, share, 70.0f, c.rate);
            const std::vector<float> impulse{1.0f};
            const auto out = through (reverb, c.channel == 0 ? impulse : std::vector<float>{},
                                      c.channel == 1 ? impulse : std::vector<float>{}, (int)(c.rate * 0.5));
            const auto& y = c.channel == 0 ? out.left : out.right;
            onsets[share == 0.0f ? 0 : 1] = firstAbove (y, 1.0e-6f);
            otherSide = firstAbove (c.channel == 0 ? out.right : out.left, 1.0e-6f) - onsets[share == 0.0f ? 0 : 1];
        }
        ASSERT_GT (onsets[0], 0);
        EXPECT_EQ (onsets[1] - onsets[0], (int)std::lround (c.milliseconds * c.rate / 1000.0))
            << c.rate << " Hz, channel " << c.channel << ", pre-delay " << c.preDelayShare;
        // The impulse's own side answers first; the other side hears it only from the far half of the loop.
        EXPECT_GT (otherSide, (int)(c.rate * 0.02)) << c.rate << " Hz, channel " << c.channel;
    }
}

TEST (ReverbModule, APreDelayChangeGlidesThereOverOneHundredAndFiftyMilliseconds)
{
    // The pre-delay steps from 0 to 100 ms at the first frame and glides there linearly over 150 ms. An impulse sent
    // t ms after the step leaves the pre-delay line once the delay d it is read at has grown to its age: while the
    // glide lasts, d = (t + d) * 100 / 150, so d = 2t; after it, d = 100.
    constexpr double rate = 48000.0;
    struct Case
    {
        double afterMs, delayMs;
    };
    const Case cases[] = {{20.0, 40.0}, {200.0, 100.0}};
    for (const auto& c : cases)
    {
        const int sentAt = (int)std::lround (c.afterMs * rate / 1000.0);
        std::vector<float> impulse ((size_t)sentAt + 1);
        impulse.back() = 1.0f;
        int onsets[2] = {};
        for (const bool stepped : {false, true})
        {
            ReverbModule reverb;
            setUpReverb (reverb, 2.0f, 0.0f, 70.0f, rate);
            if (stepped)
                setShape (reverb, 2.0f, 40.0f, 70.0f);
            const auto out = through (reverb, impulse, {}, sentAt + (int)(rate * 0.3));
            onsets[stepped ? 1 : 0] = firstAbove (out.left, 1.0e-6f);
        }
        ASSERT_GT (onsets[0], sentAt);
        EXPECT_NEAR (onsets[1] - onsets[0], c.delayMs * rate / 1000.0, 3.0) << "sent " << c.afterMs << " ms on";
    }
}

TEST (ReverbModule, LongTailsDecayAtTheirStatedTime)
{
    // 60 dB over RT60 = 0.2 + 69.8 (tail / 10)^(1 / 0.2977) s, measured on the decay of a band of tones between the
    // loop's low split and its top shelf, where the loop filters move the time by less than a tenth. Below the
    // split the loop decays over 1.5 RT60.
    struct Case
    {
        double rate;
        float tail;
        double lowHz, highHz, timeFactor, tolerance;
    };
    const Case cases[] = {
        {48000.0, 4.0f, 800.0, 1300.0, 1.0, 0.12}, {48000.0, 5.0f, 800.0, 1300.0, 1.0, 0.12},
        {48000.0, 6.0f, 800.0, 1300.0, 1.0, 0.12}, {44100.0, 4.0f, 800.0, 1300.0, 1.0, 0.12},
        {44100.0, 6.0f, 800.0, 1300.0, 1.0, 0.12}, {48000.0, 5.0f, 40.0, 80.0, 1.5, 0.15},
    };
    for (const auto& c : cases)
    {
        ReverbModule reverb;
        setUpReverb (reverb, c.tail, 0.0f, 70.0f, c.rate);
        const auto burst = toneBurst (c.rate, c.lowHz, c.highHz);
        const auto out = through (reverb, burst, burst, (int)(c.rate * 4.0));
        const double stated = 0.2 + 69.8 * std::pow (c.tail / 10.0, 1.0 / 0.2976526618003845);
        const double measured = 60.0 / decayRateDbPerSecond (windowLevelsDb (out.left, (size_t)c.rate, c.rate));
        EXPECT_NEAR (measured / stated, c.timeFactor, c.tolerance)
            << c.rate << " Hz, tail " << c.tail << ", " << c.lowHz << " Hz: " << measured << " s";
    }
}

TEST (ReverbModule, ShortTailsDieAway)
{
    for (const float tail : {0.1f, 0.5f, 1.0f, 2.0f})
    {
        ReverbModule reverb;
        setUpReverb (reverb, tail, 0.0f, 100.0f, 48000.0);
        const auto burst = toneBurst (48000.0);
        const auto out = through (reverb, burst, burst, 48000 * 3);
        const auto levels = windowLevelsDb (out.left, 0, 48000.0);
        const double loudest = *std::max_element (levels.begin(), levels.end());
        EXPECT_LT (levels.back(), loudest - 60.0) << "tail " << tail;
        EXPECT_LT (levels[40], loudest - 30.0) << "tail " << tail; // 2 s in
    }
}

TEST (ReverbModule, DiffusionZeroLeavesSeparateEchoes)
{
    // Without diffusion an impulse returns as a few distinct echoes; with it, as a dense wash.
    int heard[2] = {};
    for (const float diffusion : {0.0f, 100.0f})
    {
        ReverbModule reverb;
        setUpReverb (reverb, 2.0f, 0.0f, diffusion, 48000.0);
        const auto out = through (reverb, {1.0f}, {}, 24000);
        heard[diffusion == 0.0f ? 0 : 1] =
            (int)std::count_if (out.left.begin(), out.left.end(), [] (float v) { return std::abs (v) > 1.0e-3f; });
    }
    EXPECT_GT (heard[1], 4 * heard[0]);
}

TEST (ReverbModule, AShapeChangeIsTakenBetweenSamplesWhateverTheBlockSize)
{
    // The setters only raise the flag; the new tail, pre-delay and diffusion glide in from the next sample, at
    // the same sample however the stream is split into blocks.
    const auto input = moduleTestSignal (12000, 0.5f);
    std::vector<StereoSignal> outputs;
    for (const int blockSize : {4000, 1, 250})
    {
        ReverbModule reverb;
        setUpReverb (reverb, 2.0f, 10.0f, 70.0f, 48000.0);
        StereoSignal first{{input.left.begin(), input.left.begin() + 4000},
                           {input.right.begin(), input.right.begin() + 4000}};
        StereoSignal second{{input.left.begin() + 4000, input.left.end()},
                            {input.right.begin() + 4000, input.right.end()}};
        auto out = runModuleInBlocks (reverb, first, blockSize);
        setShape (reverb, 8.0f, 40.0f, 20.0f);
        EXPECT_TRUE (reverb.needsRecompute.load());
        const auto rest = runModuleInBlocks (reverb, second, blockSize);
        EXPECT_FALSE (reverb.needsRecompute.load());
        out.left.insert (out.left.end(), rest.left.begin(), rest.left.end());
        out.right.insert (out.right.end(), rest.right.begin(), rest.right.end());
        outputs.push_back (out);
    }
    for (size_t k = 1; k < outputs.size(); ++k)
        EXPECT_TRUE (outputs[k].left == outputs[0].left && outputs[k].right == outputs[0].right) << k;

    ReverbModule unchanged;
    setUpReverb (unchanged, 2.0f, 10.0f, 70.0f, 48000.0);
    const auto plain = runModuleInBlocks (unchanged, input, 4000);
    EXPECT_FALSE (plain.left == outputs[0].left);
}

TEST (ReverbModule, KeepsTheFrameRules)
{
    expectModuleFrameRules<ReverbModule> (
        [] (ReverbModule& m, double sampleRate)
        {
            sweepFrameControls (m.frame, 1.0f);
            setShape (m, 3.0f, 20.0f, 60.0f);
            m.prepare ({sampleRate, 512, 2});
        },
        [] (ReverbModule&) { return std::vector<SweptControl*>{}; });
}

TEST (ReverbModule, StaysFiniteAtTheShapeExtremesWithHotGains)
{
    for (const double rate : {8000.0, 16000.0, 44100.0, 48000.0, 96000.0})
        for (const bool longest : {false, true})
            for (const bool mono : {false, true})
            {
                ReverbModule reverb;
                setConstant (reverb.frame.inputGain, 24.0f);
                setConstant (reverb.frame.outputGain, 24.0f);
                setUpReverb (reverb, longest ? 1.0e9f : -1.0e9f, longest ? 1.0e9f : -1.0e9f, longest ? 1.0e9f : -1.0e9f,
                             rate);
                auto input = moduleTestSignal ((int)rate, 1.0f);
                if (mono)
                    input.right.clear();
                const auto out = runModuleInBlocks (reverb, input, 512, (int)rate / 5);
                const auto finite = [] (float v) { return std::isfinite (v); };
                EXPECT_TRUE (std::all_of (out.left.begin(), out.left.end(), finite) &&
                             std::all_of (out.right.begin(), out.right.end(), finite))
                    << rate << " Hz, longest " << longest << ", mono " << mono;
            }
}

TEST (ReverbModule, WithoutDiffusionTheFirstEchoComesAfterTheInputDelayAndTheFirstTap)
{
    // With the diffusers off the loop is plain delay: an impulse enters the loop 480 core samples late (20 ms) and
    // the left output's first tap reads it 642 core samples (13452 * 3 / 11210 + 13452 * 533 / 11210, truncated
    // at 48 kHz) after that; the core runs at half the rate, so the echo peaks 2 * 1122 frames after the impulse,
    // plus about 13 frames of group delay in the half-band and output filters. The layout scales with the rate.
    struct Case
    {
        double rate;
        int frames;
    };
    for (const auto& c : {Case{48000.0, 2 * (480 + 3 + 639) + 13}, Case{96000.0, 2 * (960 + 7 + 1279) + 13}})
    {
        ReverbModule reverb;
        setUpReverb (reverb, 2.0f, 0.0f, 0.0f, c.rate);
        const auto out = through (reverb, {1.0f}, {}, (int)(c.rate * 0.08));
        const auto loudest = std::max_element (out.left.begin(), out.left.end(),
                                               [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_NEAR ((double)(loudest - out.left.begin()), (double)c.frames, 2.0) << c.rate << " Hz";
    }
}

TEST (ReverbModule, WithoutDiffusionEachRoundOfTheLoopLosesWhatTheTailFormulaAsks)
{
    // With the diffusers off, a short tone burst circles the figure-of-eight loop as plain delay: every round it
    // passes the two input stages, each of which takes sqrt (exp (ln 0.001 * loop length / (RT60 * core rate)))
    // above its low split and the same with 1.5 RT60 below it, then the loop shelf, both filters designed for the
    // full rate and run at the core rate. RT60 = 0.2 + 69.8 (tail / 10)^(1 / 0.2976526618003845) s. The round
    // lasts 11200 b core samples plus two modulated delays of 7 samples on average. So the energy of one round's
    // echoes falls from round to round by the modelled stage gain, which a 3 % change of the exponent misses.
    const double fs = 48000.0, core = fs / 2.0, b = 1.2, loopLength = 11210.0 * b;
    const double roundFrames = 2.0 * (11200.0 * b + 14.0);
    const double frequency = 250.0; // where the modulated delays' moving interpolation costs least
    const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency / core);
    const double shelfT = fs / (juce::MathConstants<double>::twoPi * 7000.0), shelfG = std::pow (10.0, -9.0 / 20.0);
    const double l = shelfT + 1.0;
    const auto shelf =
        ((shelfG * shelfT + 1.0) / l + (1.0 - shelfG * shelfT) / l * z1) / (1.0 + (1.0 - shelfT) / l * z1);
    const double splitT = fs / (6.28318 * 300.0), g = (1.0 - splitT) / (1.0 + splitT);
    const auto low = (1.0 - std::abs (g)) / (1.0 + g * z1);
    for (const float tail : {3.0f, 4.0f, 5.0f, 6.0f})
    {
        const double rt60 = 0.2 + 69.8 * std::pow (tail / 10.0, 1.0 / 0.2976526618003845);
        const double highGain = std::sqrt (std::exp (std::log (0.001) * loopLength / (rt60 * core)));
        const double lowGain = std::sqrt (std::exp (std::log (0.001) * loopLength / (rt60 * 1.5 * core)));
        const double stageDb = 20.0 * std::log10 (std::abs (shelf * ((1.0 - low) * highGain + low * lowGain)));

        ReverbModule reverb;
        setUpReverb (reverb, tail, 0.0f, 0.0f, fs);
        std::vector<float> burst (960);
        for (size_t i = 0; i < burst.size(); ++i)
            burst[i] = 0.5f * (float)std::sin (juce::MathConstants<double>::twoPi * frequency * (double)i / fs);
        const int rounds = 5;
        const auto out = through (reverb, burst, burst, (int)(roundFrames * (rounds + 1)));
        std::vector<double> energyDb;
        for (int k = 1; k <= rounds; ++k)
        {
            double sum = 0.0;
            for (int i = (int)(k * roundFrames); i < (int)((k + 1) * roundFrames) && i < (int)out.left.size(); ++i)
                sum += (double)out.left[(size_t)i] * out.left[(size_t)i];
            energyDb.push_back (10.0 * std::log10 (sum));
        }
        const double perRound = (energyDb.back() - energyDb.front()) / (rounds - 1);
        EXPECT_NEAR (perRound, 2.0 * stageDb, 0.03 * std::abs (2.0 * stageDb)) << "tail " << tail;
    }
}

namespace
{
// Complex level of `y[from, to)` at `hz`, with the phase counted from `from`.
std::complex<double> levelAt (const std::vector<float>& y, size_t from, size_t to, double hz, double rate)
{
    std::complex<double> sum;
    for (size_t i = from; i < to; ++i)
        sum += (double)y[i] * std::polar (1.0, -juce::MathConstants<double>::twoPi * hz * (double)(i - from) / rate);
    return sum;
}

// First-order response (b0 + b1 z^-1) / (1 + a1 z^-1) at `hz`.
double firstOrderGain (double b0, double b1, double a1, double hz, double rate)
{
    const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / rate);
    return std::abs ((b0 + b1 * z1) / (1.0 + a1 * z1));
}

// Gain of one pass through the half-band pair (decimation and interpolation) at `hz`.
double halfBandRoundTripGain (double hz, double rate)
{
    const double a[] = {0.03583278879523277, 0.27204012870788574, 0.5720571875572205, 0.8271247744560242};
    const double b[] = {0.1340901404619217, 0.4243248701095581, 0.7062921524047852, 0.94150310754776};
    const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / rate), z2 = z1 * z1;
    std::complex<double> branchA = 1.0, branchB = 1.0;
    for (int i = 0; i < 4; ++i)
    {
        branchA *= (a[i] + z2) / (1.0 + a[i] * z2);
        branchB *= (b[i] + z2) / (1.0 + b[i] * z2);
    }
    return std::norm (0.5 * (branchA + z1 * branchB));
}
} // namespace

TEST (ReverbModule, TheFirstEchoHasTheLevelOfItsTapAndFilters)
{
    // Without diffusion and with the shortest tail, an impulse's first left echo is the first tap (0.734375) of
    // the input after the loop shelf (unity at DC, -9 dB above 7 kHz, designed for the full rate and run at the
    // core rate), the half-band round trip, the output shelf (8 kHz, designed at twice the rate), the 20 Hz DC
    // blocker and the final 0.9999285. The emphasis pair is an all-pass pair and leaves the level alone.
    const double fs = 48000.0, pi2 = juce::MathConstants<double>::twoPi;
    ReverbModule reverb;
    setUpReverb (reverb, 0.1f, 0.0f, 0.0f, fs);
    const auto out = through (reverb, {1.0f}, {}, 7100);
    const double shelfT = fs / (pi2 * 7000.0), shelfG = std::pow (10.0, -9.0 / 20.0), l = shelfT + 1.0;
    const double outT = 2.0 * fs / (pi2 * 8000.0), r = outT + 1.0;
    const double dcB = 2.0 * fs / (pi2 * 20.0), dcW = (1.0 - dcB) / (1.0 + dcB);
    for (const double hz : {20.0, 60.0, 300.0, 1000.0, 3000.0, 6000.0, 8000.0, 10000.0})
    {
        const double model =
            0.734375 * 0.9999285 *
            firstOrderGain ((shelfG * shelfT + 1.0) / l, (1.0 - shelfG * shelfT) / l, (1.0 - shelfT) / l, hz,
                            fs / 2.0) *
            halfBandRoundTripGain (hz, fs) *
            firstOrderGain ((1.0 + 0.01 * outT) / r, (1.0 - 0.01 * outT) / r, (1.0 - outT) / r, hz, fs) *
            firstOrderGain (1.0, -1.0, dcW, hz, fs);
        const double measured = std::abs (levelAt (out.left, 2000, out.left.size(), hz, fs));
        EXPECT_NEAR (20.0 * std::log10 (measured / model), 0.0, 0.1) << hz << " Hz: " << measured << " vs " << model;
    }
}

TEST (ReverbModule, TheModulatedDelaysSwingByTheirDepthAtTheirRates)
{
    // Without diffusion and with the shortest tail, an impulse's echo from the last tap of its own side has passed
    // that side's modulated delay, which adds (sin (2 pi phase) / 2 + 1 / 2) * depth + 1 core samples; the depth
    // is 12 samples of a 24 kHz core (0.5 ms) at any rate. Left: tap 5400 b, delay at 3860 b, LFO at 0.55 Hz from
    // phase 0; right: written at 6020 b, tap 11215 b, delay at 10022 b, LFO at 0.74 Hz from phase 0.25. Impulses
    // spread over several LFO periods: the echo's delay, read from its phase at 500 Hz, follows the sine with a
    // half-swing of 0.25 ms.
    struct Case
    {
        double rate;
        int channel;
        double written, tap, modulated, lfoHz, lfoStart;
    };
    const Case cases[] = {
        {48000.0, 0, 0.0, 5400.0, 3860.0, 0.55, 0.0},
        {44100.0, 0, 0.0, 5400.0, 3860.0, 0.55, 0.0},
        {48000.0, 1, 6020.0, 11215.0, 10022.0, 0.74, 0.25},
        {96000.0, 1, 6020.0, 11215.0, 10022.0, 0.74, 0.25},
    };
    for (const auto& c : cases)
    {
        const double fs = c.rate, core = fs / 2.0, spacing = 0.36;
        const double echoAt = 0.02 + (c.tap - c.written) / 20000.0;
        const double passesAt = 0.02 + (c.modulated - c.written) / 20000.0;
        const int impulses = 10;
        std::vector<float> input ((size_t)(fs * spacing * impulses));
        std::vector<size_t> starts;
        for (int k = 0; k < impulses; ++k)
        {
            starts.push_back (2 * (size_t)std::lround (k * spacing * core));
            input[starts.back()] = 1.0f;
        }
        ReverbModule reverb;
        setUpReverb (reverb, 0.1f, 0.0f, 0.0f, fs);
        const auto out = c.channel == 0 ? through (reverb, input, {}, (int)input.size())
                                        : through (reverb, {}, input, (int)input.size());
        const auto& y = c.channel == 0 ? out.left : out.right;

        // Delay of each echo relative to the first one, in ms, against the LFO's sine when the impulse passed it.
        const double hz = 500.0;
        const auto window = [&] (size_t start)
        {
            const auto from = start + (size_t)((echoAt - 0.005) * fs);
            return levelAt (y, from, from + (size_t)(0.05 * fs), hz, fs);
        };
        const auto first = window (starts[0]);
        double ss = 0.0, sd = 0.0, sss = 0.0, ssd = 0.0;
        for (const auto start : starts)
        {
            const double sine = std::sin (juce::MathConstants<double>::twoPi *
                                          (c.lfoStart + c.lfoHz * ((double)start / fs + passesAt)));
            const double delayMs =
                -std::arg (window (start) / first) / (juce::MathConstants<double>::twoPi * hz) * 1000.0;
            ss += sine;
            sd += delayMs;
            sss += sine * sine;
            ssd += sine * delayMs;
        }
        const double slope = (impulses * ssd - ss * sd) / (impulses * sss - ss * ss);
        EXPECT_NEAR (slope, 0.25, 0.005) << fs << " Hz, channel " << c.channel;
    }
}
