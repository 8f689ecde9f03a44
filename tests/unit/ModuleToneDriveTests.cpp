#include "modules/BitcrusherModule.h"
#include "modules/DistortionModule.h"
#include "modules/LofiModule.h"
#include "modules/SaturationModule.h"

#include "AllocationGuard.h"
#include "ModuleBlockRunner.h"
#include "ModulationModuleRun.h"
#include "ExactnessFrame.h"
#include "ModuleControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

namespace
{
constexpr int cycle = 1 << 20; // long enough that no test reaches its end

void prepareBitcrusher (BitcrusherModule& crusher, float bits, double rate = 48000.0)
{
    setConstant (crusher.frame.mix, 100.0f);
    setConstant (crusher.bits, bits);
    crusher.prepare ({rate, 512, 2});
}

void prepareLofi (LofiModule& lofi, float degrade, double rate = 48000.0, juce::uint32 channels = 2)
{
    setConstant (lofi.frame.mix, 100.0f);
    setConstant (lofi.degrade, degrade);
    lofi.prepare ({rate, 512, channels});
}

// Channel 0's output for a ramp from -0.95 to 0.95 over n samples (channel 1 gets the ramp reversed).
template <typename Module> std::vector<float> rampOutput (Module& module, int n)
{
    std::vector<float> out;
    for (int i = 0; i < n; ++i)
    {
        const float x = -0.95f + 1.9f * (float)i / (float)n;
        out.push_back (module.processSample (x, 0, i, cycle, i, cycle));
        module.processSample (-x, 1, i, cycle, i, cycle);
    }
    return out;
}

// Lengths of the runs of equal consecutive values.
std::vector<int> runLengths (const std::vector<float>& values)
{
    std::vector<int> runs{1};
    for (size_t i = 1; i < values.size(); ++i)
        if (values[i] == values[i - 1])
            ++runs.back();
        else
            runs.push_back (1);
    return runs;
}

// Renders a copy of `input` through the module in blocks of `blockSize`.
template <typename Module>
juce::AudioBuffer<float> renderInBlocks (Module& module, const juce::AudioBuffer<float>& input, int blockSize,
                                         int cycleLength)
{
    auto audio = input;
    runInBlocks (module, audio, blockSize, cycleLength);
    return audio;
}

// Each module's own controls, for the tables below that treat the modules alike.
std::vector<SweptControl*> ownControls (BitcrusherModule& m) { return {&m.bits}; }
std::vector<SweptControl*> ownControls (LofiModule& m) { return {&m.degrade}; }
std::vector<SweptControl*> ownControls (DistortionModule& m) { return {&m.drive, &m.tone}; }
std::vector<SweptControl*> ownControls (SaturationModule& m) { return {&m.drive, &m.warmth}; }

// The largest difference between the module and `Exact`, its computation with every decibel value exact, over
// two refresh cycles of a full-scale signal with every control swept and +24 dB of input gain at the start: the
// module fed one sample at a time, and a twin through processBlock in blocks of 512.
template <typename Module, typename Exact> float worstDifferenceFromExact()
{
    const auto configure = [] (Module& module)
    {
        sweepFrameForExactness (module.frame);
        const auto controls = ownControls (module);
        controls.front()->setStart (0.0f);
        controls.front()->setEnd (100.0f);
        controls.back()->setStart (100.0f);
        controls.back()->setEnd (0.0f);
        module.prepare ({48000.0, 512, 2});
    };
    Module module, twin;
    configure (module);
    configure (twin);
    Exact exact (module, 48000.0);
    const int length = 12000;
    const auto input = steppedTones (2, 2 * length, 1.0f);
    const auto viaBlocks = renderInBlocks (twin, input, 512, length);
    float worst = 0.0f;
    for (int i = 0; i < input.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
        {
            const float x = input.getSample (c, i);
            const int pos = i % length;
            const float expected = exact.process (x, c, pos, length);
            worst = std::max (worst, std::abs (module.processSample (x, c, pos, length, pos, length) - expected));
            worst = std::max (worst, std::abs (viaBlocks.getSample (c, i) - expected));
        }
    return worst;
}
} // namespace

TEST (BitcrusherModule, QuantisesToTheBitDepthAndHoldsLongerAsItFalls)
{
    struct Case
    {
        float bits;
        int hold;
    };
    for (const auto& c : {Case{16.0f, 1}, Case{15.0f, 1}, Case{13.0f, 1}, Case{12.0f, 2}, Case{9.0f, 3}, Case{6.0f, 4},
                          Case{4.0f, 4}, Case{2.0f, 5}, Case{1.0f, 5}, Case{1.5f, 5}})
    {
        EXPECT_EQ (BitcrusherModule::holdLength (c.bits), c.hold) << c.bits;
        BitcrusherModule crusher;
        prepareBitcrusher (crusher, c.bits);
        const int n = 3000;
        const auto out = rampOutput (crusher, n);
        const float step = 2.0f / std::exp2 (c.bits);
        for (int i = 0; i < n; ++i)
        {
            // A new value at every multiple of the hold length from the reset, held until the next.
            const int first = i - i % c.hold;
            ASSERT_EQ (out[(size_t)i], out[(size_t)first]) << c.bits << " bits, sample " << i;
            if (c.bits >= 16.0f)
            {
                ASSERT_EQ (out[(size_t)i], -0.95f + 1.9f * (float)i / (float)n);
                continue;
            }
            // A whole number of steps, within three quarters of a step (half for rounding, a quarter of dither),
            // or the full-scale limit.
            const float x = -0.95f + 1.9f * (float)first / (float)n;
            const float levels = out[(size_t)i] / step;
            if (std::abs (out[(size_t)i]) < 1.0f)
            {
                ASSERT_NEAR (levels, std::round (levels), 1.0e-4f) << c.bits << " bits, sample " << i;
            }
            ASSERT_LE (std::abs (out[(size_t)i] - x), 0.75f * step + 1.0e-6f) << c.bits << " bits, sample " << i;
            ASSERT_LE (std::abs (out[(size_t)i]), 1.0f);
        }
    }
}

TEST (BitcrusherModule, OneBitHoldsMinusOneZeroOrOneForFiveSamples)
{
    BitcrusherModule crusher;
    prepareBitcrusher (crusher, 1.0f);
    const auto out = rampOutput (crusher, 4000);
    std::set<float> levels (out.begin(), out.end());
    EXPECT_EQ (levels, (std::set<float>{-1.0f, 0.0f, 1.0f}));
    const auto runs = runLengths (out);
    for (size_t r = 0; r + 1 < runs.size(); ++r)
        EXPECT_EQ (runs[r] % 5, 0) << r;
}

TEST (BitcrusherModule, DitherSpreadsAQuarterStepEitherWay)
{
    // A constant input at a share of a 4-bit step (0.125) above a level: dither of up to a quarter step either
    // way decides the rounding only within a quarter step of the half-way point, and there it reaches both
    // levels (0.3 and 0.7 lie inside that band, 0.2 and 0.8 outside).
    struct Case
    {
        float share;
        std::set<float> levels;
    };
    for (const auto& c : {Case{0.2f, {0.0f}}, Case{0.3f, {0.0f, 0.125f}}, Case{0.5f, {0.0f, 0.125f}},
                          Case{0.7f, {0.0f, 0.125f}}, Case{0.8f, {0.125f}}})
    {
        BitcrusherModule crusher;
        prepareBitcrusher (crusher, 4.0f);
        std::set<float> seen;
        for (int i = 0; i < 4000; ++i)
            seen.insert (crusher.processSample (c.share * 0.125f, 0, i, cycle, i, cycle));
        EXPECT_EQ (seen, c.levels) << c.share;
    }
}

TEST (BitcrusherModule, ResetRestartsTheHoldAndChannelsAboveOneShareChannelOne)
{
    BitcrusherModule crusher;
    prepareBitcrusher (crusher, 1.0f); // holds for 5
    EXPECT_EQ (crusher.processSample (0.9f, 0, 0, cycle, 0, cycle), 1.0f);
    EXPECT_EQ (crusher.processSample (-0.9f, 0, 1, cycle, 1, cycle), 1.0f);
    crusher.reset();
    EXPECT_EQ (crusher.processSample (-0.9f, 0, 2, cycle, 2, cycle), -1.0f);

    // Channel 2 takes channel 1's new value; channel 1 then holds it.
    EXPECT_EQ (crusher.processSample (0.9f, 2, 0, cycle, 0, cycle), 1.0f);
    EXPECT_EQ (crusher.processSample (-0.9f, 1, 0, cycle, 0, cycle), 1.0f);
}

TEST (LofiModule, HoldsEachSampleLongerAsTheDegradeRises)
{
    struct Case
    {
        float degrade;
        int run; // samples between new values
    };
    for (const auto& c : {Case{0.0f, 1}, Case{1.0f, 1}, Case{1.5f, 2}, Case{50.0f, 3}, Case{75.0f, 5}, Case{95.0f, 21},
                          Case{100.0f, 21}})
    {
        LofiModule lofi;
        prepareLofi (lofi, c.degrade);
        const auto out = rampOutput (lofi, 2100);
        const auto runs = runLengths (out);
        for (size_t r = 0; r + 1 < runs.size(); ++r)
            ASSERT_EQ (runs[r], c.run) << c.degrade << " %, run " << r;
        // Each run holds the input of its first sample.
        for (int i = 0; i < 2100; i += c.run)
            ASSERT_EQ (out[(size_t)i], -0.95f + 1.9f * (float)i / 2100.0f) << c.degrade << " %, sample " << i;
    }
}

TEST (LofiModule, MixesTheHeldSignalWithTheDryInputBeforeTheOutputGain)
{
    // Degrade 0: ((1 - mm) x + mm gIn x) gOut.
    struct Case
    {
        float mix, inDb, outDb;
    };
    for (const auto& c : {Case{100.0f, 6.0f, 0.0f}, Case{50.0f, 6.0f, -6.0f}, Case{25.0f, -12.0f, 12.0f}})
    {
        LofiModule lofi;
        prepareLofi (lofi, 0.0f);
        setConstant (lofi.frame.mix, c.mix);
        setConstant (lofi.frame.inputGain, c.inDb);
        setConstant (lofi.frame.outputGain, c.outDb);
        const float mm = c.mix / 100.0f;
        const float expected =
            ((1.0f - mm) * 0.5f + mm * std::pow (10.0f, c.inDb / 20.0f) * 0.5f) * std::pow (10.0f, c.outDb / 20.0f);
        EXPECT_NEAR (lofi.processSample (0.5f, 0, 0, cycle, 0, cycle), expected, 1.0e-6f) << c.mix;
    }
}

TEST (LofiModule, HoldsRunOnAcrossResetAndOnlyPreparedChannelsAreProcessed)
{
    LofiModule lofi;
    prepareLofi (lofi, 75.0f); // a new value every 5 samples
    EXPECT_EQ (lofi.processSample (0.1f, 0, 0, cycle, 0, cycle), 0.1f);
    lofi.reset();
    lofi.prepare ({48000.0, 512, 2});
    EXPECT_EQ (lofi.processSample (0.2f, 0, 1, cycle, 1, cycle), 0.1f);

    LofiModule mono;
    prepareLofi (mono, 75.0f, 48000.0, 1);
    EXPECT_EQ (mono.processSample (0.1f, 0, 0, cycle, 0, cycle), 0.1f);
    EXPECT_EQ (mono.processSample (0.3f, 1, 0, cycle, 0, cycle), 0.3f);

    LofiModule unprepared; // no channels yet
    setConstant (unprepared.frame.mix, 100.0f);
    setConstant (unprepared.degrade, 75.0f);
    EXPECT_EQ (unprepared.processSample (0.3f, 0, 0, cycle, 0, cycle), 0.3f);
}

namespace
{
void prepareDistortion (DistortionModule& distortion, float drive, float tone, double rate = 48000.0)
{
    setConstant (distortion.frame.mix, 100.0f);
    setConstant (distortion.drive, drive);
    setConstant (distortion.tone, tone);
    distortion.prepare ({rate, 512, 2});
}

// Levels in dB of the first three harmonics of a sine (a whole number of hertz in tens) through channel 0,
// relative to the sine, measured over a tenth of a second after a second of settling.
template <typename Module>
std::array<float, 3> harmonicsDb (Module& module, float frequency, float amplitude, double rate)
{
    const int settle = (int)rate;
    const int measured = (int)rate / 10;
    std::array<double, 3> re{}, im{};
    for (int i = 0; i < settle + measured; ++i)
    {
        const double phase = 2.0 * juce::MathConstants<double>::pi * frequency * (double)i / rate;
        const float x = amplitude * (float)std::sin (phase);
        const float y = module.processSample (x, 0, i, cycle, i, cycle);
        module.processSample (x, 1, i, cycle, i, cycle);
        if (i < settle)
            continue;
        for (size_t k = 0; k < 3; ++k)
        {
            re[k] += y * std::cos ((double)(k + 1) * phase);
            im[k] += y * std::sin ((double)(k + 1) * phase);
        }
    }
    std::array<float, 3> levels{};
    for (size_t k = 0; k < 3; ++k)
        levels[k] = (float)(20.0 * std::log10 (std::hypot (re[k], im[k]) * 2.0 / measured / amplitude));
    return levels;
}
} // namespace

TEST (DistortionModule, ToneMovesTheHighPassBellAndLowPass)
{
    // Small-signal level through the whole chain at drive 0: at each filter's frequency it dominates (high-pass
    // +1.6 dB at its cut-off with Q 1.2, the bell's gain at its centre, the low-pass -6 dB at its cut-off), the
    // others adding a little.
    struct Case
    {
        double rate;
        float tone, frequency, levelDb;
    };
    const Case cases[] = {
        {48000.0, 0.0f, 80.0f, 1.52f},
        {48000.0, 0.0f, 40.0f, -10.79f},
        {48000.0, 0.0f, 500.0f, -5.87f},
        {48000.0, 0.0f, 12000.0f, -6.02f},
        {48000.0, 100.0f, 480.0f, 1.49f},
        {48000.0, 100.0f, 240.0f, -10.74f},
        {48000.0, 100.0f, 3500.0f, 1.21f},
        {48000.0, 100.0f, 4000.0f, -1.41f},
        {48000.0, 50.0f, 1000.0f, 0.33f},
        // At 16 kHz the 12 kHz low-pass is held at 0.45 of the rate.
        {16000.0, 0.0f, 7200.0f, -6.02f},
    };
    for (const auto& c : cases)
    {
        DistortionModule distortion;
        prepareDistortion (distortion, 0.0f, c.tone, c.rate);
        EXPECT_NEAR (harmonicsDb (distortion, c.frequency, 0.1f, c.rate)[0], c.levelDb, 0.3f)
            << c.rate << " Hz, tone " << c.tone << ", " << c.frequency << " Hz";
    }
}

TEST (DistortionModule, DriveBendsTheSineIntoEvenAndOddHarmonics)
{
    // The shaper alone predicts these levels of the second and third harmonic relative to the fundamental (the
    // filters around it, +-0.5 dB at these frequencies, move them a little).
    struct Case
    {
        float drive, amplitude, fundamentalDb, secondDb, thirdDb;
    };
    for (const auto& c : {Case{0.0f, 0.5f, -0.33f, -17.87f, -38.68f}, Case{50.0f, 0.1f, 7.1f, -16.86f, -37.16f},
                          Case{50.0f, 0.5f, 2.43f, -18.92f, -15.45f}, Case{100.0f, 0.5f, -2.77f, -35.64f, -10.56f}})
    {
        DistortionModule distortion;
        prepareDistortion (distortion, c.drive, 50.0f);
        const auto levels = harmonicsDb (distortion, 1000.0f, c.amplitude, 48000.0);
        EXPECT_NEAR (levels[0], c.fundamentalDb, 1.0f) << c.drive << " %, " << c.amplitude;
        EXPECT_NEAR (levels[1] - levels[0], c.secondDb, 2.0f) << c.drive << " %, " << c.amplitude;
        EXPECT_NEAR (levels[2] - levels[0], c.thirdDb, 2.0f) << c.drive << " %, " << c.amplitude;
    }
}

TEST (DistortionModule, ExpandsOnlyBelowALevelThatFallsWithTheDrive)
{
    // At drive 0 the knee is 0.01: a 0.005 sine (0.00526 after the high-pass) is scaled by (|y| / 0.01)^3,
    // leaving 0.679 (0.526)^3 of its fundamental (-19.8 dB); at 0.05 it passes. At drive 100 the knee is 0.002
    // and +15 dB net drive lifts 0.005 above it.
    struct Case
    {
        float drive, amplitude, levelDb, tolerance;
    };
    for (const auto& c :
         {Case{0.0f, 0.005f, -19.8f, 0.3f}, Case{0.0f, 0.05f, 0.33f, 0.3f}, Case{100.0f, 0.005f, 15.3f, 0.5f}})
    {
        DistortionModule distortion;
        prepareDistortion (distortion, c.drive, 50.0f);
        EXPECT_NEAR (harmonicsDb (distortion, 1000.0f, c.amplitude, 48000.0)[0], c.levelDb, c.tolerance)
            << c.drive << " %, " << c.amplitude;
    }
}

namespace
{
// The distortion computed as written, every decibel value by std::pow at every sample, for one channel pair.
class ExactDistortion
{
public:
    ExactDistortion (const DistortionModule& m, double sampleRate) : module (m), rate (sampleRate) {}

    float process (float x, int channel, int pos, int length)
    {
        const float t = moduleProgress (module.frame.follow.get(), pos, length, pos, length);
        const float m = module.frame.mix.sweep (t);
        if (std::abs (m) < 0.001f)
            return x;
        const float driveValue = module.drive.sweep (t);
        if (std::abs (driveValue - lastDrive) >= 0.001f)
        {
            lastDrive = driveValue;
            driveGain = fastDecibelsToGain (juce::jlimit (0.0f, 100.0f, driveValue) * 0.3f);
            compensation = fastDecibelsToGain (-0.5f * juce::jlimit (0.0f, 100.0f, driveValue) * 0.3f);
        }
        const float toneValue = module.tone.sweep (t);
        if (std::abs (toneValue - lastTone) >= 0.001f)
        {
            lastTone = toneValue;
            design (juce::jlimit (0.0f, 100.0f, toneValue) * 0.01);
        }
        auto& c = channels[(size_t)channel];
        const float s = (float)exactGain (module.frame.inputGain, pos, length) * x;
        const float h = c[0].processSample (s);
        const double a = h * driveGain;
        float y = (float)((std::tan (0.1 * std::tanh (a * a * a) + 0.5 * std::tanh (a * a)) + std::atan (a) -
                           0.01 * std::atan (std::pow (a, 6.0))) *
                          compensation);
        const double out = band[0] * y + bandState[(size_t)channel][0];
        bandState[(size_t)channel][0] = -band[1] * out + bandState[(size_t)channel][1];
        bandState[(size_t)channel][1] = -band[0] * y - band[2] * out;
        y = (float)out;
        const float k = 0.01f - juce::jlimit (0.0f, 100.0f, driveValue) * 0.01f * 0.008f;
        if (std::abs (y) <= k)
            y *= std::pow (std::abs (y) / k, 3.0f);
        y = c[2].processSample (c[1].processSample (y));
        const float gOut = (float)exactGain (module.frame.outputGain, pos, length);
        return x + m / 100.0f * (gOut * y - x);
    }

    std::array<double, 3> band{0.9967253989774, -0.00519583131881, -0.9934507979548}; // the 48 kHz row

private:
    void design (double a)
    {
        const double pi = juce::MathConstants<double>::pi;
        BiquadSection hp, bell, lp;
        const double k = std::tan (pi * (80.0 + 400.0 * a) / rate), n = 1.0 / (1.0 + k / 1.2 + k * k);
        hp.b0 = hp.b2 = (float)n;
        hp.b1 = (float)(-2.0 * n);
        hp.a1 = (float)(2.0 * n * (k * k - 1.0));
        hp.a2 = (float)((1.0 - k / 1.2 + k * k) * n);
        const double bigA = fastDecibelsToGain (static_cast<float> ((a - 0.5) * 12.0 * 0.5));
        const double w = 2.0 * pi * (3000.0 * a + 500.0) / rate, alpha = std::sin (w) * 0.25;
        const double nb = 1.0 / (1.0 + alpha / bigA);
        bell.b0 = (float)((1.0 + alpha * bigA) * nb);
        bell.b1 = bell.a1 = (float)(-2.0 * std::cos (w) * nb);
        bell.b2 = (float)((1.0 - alpha * bigA) * nb);
        bell.a2 = (float)((1.0 - alpha / bigA) * nb);
        const double d = 1.0 / std::tan (pi * (12000.0 - 8000.0 * a) / rate), nl = 1.0 / (1.0 + 2.0 * d + d * d);
        lp.b0 = lp.b2 = (float)nl;
        lp.b1 = (float)(2.0 * nl);
        lp.a1 = (float)(2.0 * nl * (1.0 - d * d));
        lp.a2 = (float)((1.0 - 2.0 * d + d * d) * nl);
        for (auto& c : channels)
        {
            c[0].copyCoefficients (hp);
            c[1].copyCoefficients (bell);
            c[2].copyCoefficients (lp);
        }
    }

    const DistortionModule& module;
    double rate;
    std::array<std::array<BiquadSection, 3>, 2> channels{};
    std::array<std::array<double, 2>, 2> bandState{};
    float lastDrive = -1.0f, lastTone = -1.0f;
    double driveGain = 1.0, compensation = 1.0;
};
} // namespace

TEST (DistortionModule, StaysWithinMinus100DecibelsOfTheExactComputation)
{
    EXPECT_LT ((worstDifferenceFromExact<DistortionModule, ExactDistortion>()), 1.0e-5f);
}

TEST (DistortionModule, StereoBlocksGiveWhatPerSampleCallsGive)
{
    // Drive and tone cross their whole ranges, so the shaper meets every branch of its tangent and arctangents.
    expectBlocksGivePerSampleCalls<DistortionModule> (
        [] (DistortionModule& m)
        {
            setSweep (m.drive, 0.0f, 100.0f);
            setSweep (m.tone, 100.0f, 0.0f);
        });
}

TEST (DistortionModule, ShaperFramesAndTheirTangentAndArctangentLanesEqualOneValueBitForBit)
{
    // Values on both sides of each branch point, large and infinite ones, and a dense run across the shaper's range.
    std::vector<float> values{0.0f,        -0.0f,      1.0e-30f,
                              0.41421356f, 2.4142135f, 0.78539816f,
                              1.5707963f,  1.0e19f,    std::numeric_limits<float>::infinity()};
    for (const float v : std::vector<float> (values))
        values.insert (values.end(), {std::nextafter (v, 0.0f), std::nextafter (v, 10.0f), -v});
    for (float v = -12.0f; v < 12.0f; v += 0.0037f)
        values.push_back (v);
    values.push_back (std::nanf (""));
    const auto same = [] (auto a, auto b) { return a == b || (std::isnan (a) && std::isnan (b)); };
    // The whole shaper on frames, each value once on the left and once on the right.
    for (size_t i = 0; i + 2 <= values.size(); ++i)
    {
        const FloatLanes shaped = DistortionModule::shape (FloatLanes::pair (values[i], values[i + 1]));
        for (int k = 0; k < 2; ++k)
            ASSERT_TRUE (same (shaped.lane (k), DistortionModule::shape (values[i + (size_t)k])))
                << values[i + (size_t)k] << " in lane " << k;
    }
    for (size_t i = 0; i + 4 <= values.size(); i += 2)
    {
        float atans[4];
        fastAtan (FloatLanes::load (&values[i])).store (atans);
        for (size_t k = 0; k < 4; ++k)
            ASSERT_TRUE (same (atans[k], fastAtan (values[i + k]))) << values[i + k];
        double tans[2];
        fastTan (DoubleLanes::of (values[i], values[i + 1])).store (tans);
        for (size_t k = 0; k < 2; ++k)
        {
            const double scalar = fastTan (static_cast<double> (values[i + k])); // NaN for the infinities
            ASSERT_TRUE (same (tans[k], scalar)) << values[i + k];
        }
    }
}

namespace
{
// A module with every control swept across its range over a refresh cycle.
template <typename Module> void sweepEverything (Module& module, double rate)
{
    module.frame.follow.set (1.0f);
    module.frame.mix.setStart (100.0f);
    module.frame.mix.setEnd (40.0f);
    module.frame.inputGain.setStart (6.0f);
    module.frame.inputGain.setEnd (-6.0f);
    module.frame.outputGain.setStart (-3.0f);
    module.frame.outputGain.setEnd (3.0f);
    for (auto* control : ownControls (module))
    {
        control->setStart (-1.0e9f); // held at the lowest and highest values
        control->setEnd (1.0e9f);
    }
    module.prepare ({rate, 512, 2});
}

template <typename Module> void expectSameOutputInAnyBlockSize (const char* name)
{
    const auto input = steppedTones (2, 9000);
    Module whole;
    sweepEverything (whole, 48000.0);
    const auto reference = renderInBlocks (whole, input, 512, 3000);
    float change = 0.0f;
    for (int i = 0; i < input.getNumSamples(); ++i)
        change = std::max (change, std::abs (reference.getSample (0, i) - input.getSample (0, i)));
    ASSERT_GT (change, 0.01f) << name << " left the signal unchanged";
    for (const int blockSize : {1, 7, 64})
    {
        Module split;
        sweepEverything (split, 48000.0);
        const auto audio = renderInBlocks (split, input, blockSize, 3000);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (audio.getSample (c, i), reference.getSample (c, i))
                    << name << ", blocks of " << blockSize << ", channel " << c << ", sample " << i;
    }
}

// At mix 0 the input comes out `delay` samples late (after silence), with every gain at 0 dB; inactive, at once.
template <typename Module> void expectInputPassedAtMixZeroAndInactive (const char* name, int delay = 0)
{
    const auto input = steppedTones (2, 4000);
    Module atMixZero;
    sweepEverything (atMixZero, 48000.0);
    setConstant (atMixZero.frame.mix, 0.0f);
    setConstant (atMixZero.frame.inputGain, 0.0f);
    setConstant (atMixZero.frame.outputGain, 0.0f);
    Module inactive;
    sweepEverything (inactive, 48000.0);
    inactive.frame.follow.set (2.0f);
    const auto expectInput = [&input, name] (Module& module, int lag, const char* how)
    {
        const auto audio = renderInBlocks (module, input, 64, 3000);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (audio.getSample (c, i), i < lag ? 0.0f : input.getSample (c, i - lag))
                    << name << how << ", sample " << i;
    };
    expectInput (atMixZero, delay, " at mix 0");
    expectInput (inactive, 0, " inactive");
}

template <typename Module> void expectFiniteAtTheExtremes (const char* name)
{
    const auto loud = steppedTones (2, 6000, 1.0f);
    const auto silent = [] // a new buffer's contents are undefined
    {
        juce::AudioBuffer<float> buffer (2, 6000);
        buffer.clear();
        return buffer;
    }();
    for (const double rate : {16000.0, 44100.0, 48000.0, 96000.0})
        for (int corner = 0; corner < 4; ++corner) // low/high of the first and of the last control
            for (const auto* input : {&loud, &silent})
            {
                Module module;
                setConstant (module.frame.mix, 100.0f);
                setConstant (module.frame.inputGain, 24.0f);
                setConstant (module.frame.outputGain, 24.0f);
                const auto controls = ownControls (module);
                setConstant (*controls.front(), (corner & 1) != 0 ? 1.0e9f : -1.0e9f);
                if (controls.size() > 1)
                    setConstant (*controls.back(), (corner & 2) != 0 ? 1.0e9f : -1.0e9f);
                module.prepare ({rate, 512, 2});
                const auto audio = renderInBlocks (module, *input, 512, 1 << 20);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < audio.getNumSamples(); ++i)
                        ASSERT_TRUE (std::isfinite (audio.getSample (c, i)))
                            << name << " at " << rate << " Hz, corner " << corner << ", sample " << i;
            }
}
} // namespace

TEST (ToneDriveModules, GiveTheSameOutputInBlocksOf1_7_64And512)
{
    expectSameOutputInAnyBlockSize<BitcrusherModule> ("bitcrusher");
    expectSameOutputInAnyBlockSize<LofiModule> ("lo-fi");
    expectSameOutputInAnyBlockSize<DistortionModule> ("distortion");
    expectSameOutputInAnyBlockSize<SaturationModule> ("saturation");
}

TEST (ToneDriveModules, PassTheInputBitForBitAtMixZeroAndWhenInactive)
{
    expectInputPassedAtMixZeroAndInactive<BitcrusherModule> ("bitcrusher");
    expectInputPassedAtMixZeroAndInactive<LofiModule> ("lo-fi");
    expectInputPassedAtMixZeroAndInactive<DistortionModule> ("distortion");
    expectInputPassedAtMixZeroAndInactive<SaturationModule> ("saturation", SaturationModule::latencySamples);
}

TEST (ToneDriveModules, StayFiniteAtTheExtremesOfTheirControlsWith24DecibelGains)
{
    expectFiniteAtTheExtremes<BitcrusherModule> ("bitcrusher");
    expectFiniteAtTheExtremes<LofiModule> ("lo-fi");
    expectFiniteAtTheExtremes<DistortionModule> ("distortion");
    expectFiniteAtTheExtremes<SaturationModule> ("saturation");
}

TEST (ToneDriveModules, ProcessBlockAllocatesAndLocksNothing)
{
    BitcrusherModule crusher;
    LofiModule lofi;
    DistortionModule distortion;
    SaturationModule saturation;
    sweepEverything (crusher, 48000.0);
    sweepEverything (lofi, 48000.0);
    sweepEverything (distortion, 48000.0);
    sweepEverything (saturation, 48000.0);
    auto audio = steppedTones (2, 6000);
    std::vector<int> position (512), length (512, 3000);
    std::array<float*, 2> channels{audio.getWritePointer (0), audio.getWritePointer (1)};
    ChainBlock block;
    block.channels = channels.data();
    block.endChannel = 2;
    block.numSamples = 512;
    block.stutterPos = block.refreshPos = position.data();
    block.stutterLength = block.refreshLength = length.data();
    AllocationGuard guard;
    for (int start = 0; start < 6000; start += 512)
    {
        for (int i = 0; i < 512; ++i)
            position[(size_t)i] = (start + i) % 3000;
        crusher.processBlock (block);
        lofi.processBlock (block);
        distortion.processBlock (block);
        saturation.processBlock (block);
    }
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.locks(), 0u);
}

TEST (ToneDriveModules, MixZeroSkipsTheEffectButKeepsEachModulesGains)
{
    // The bitcrusher's fast path applies the input gain and the swept output gain; the distortion returns the input
    // untouched.
    BitcrusherModule crusher;
    prepareBitcrusher (crusher, 1.0f);
    setConstant (crusher.frame.mix, 0.0f);
    setConstant (crusher.frame.inputGain, 6.0f);
    crusher.frame.outputGain.setStart (-12.0f);
    crusher.frame.outputGain.setEnd (12.0f);
    crusher.frame.follow.set (1.0f);
    EXPECT_NEAR (crusher.processSample (0.3f, 0, 500, 1000, 500, 1000), 0.3f * std::pow (10.0f, 6.0f / 20.0f),
                 1.0e-6f); // the output gain at 0 dB half-way

    DistortionModule distortion;
    prepareDistortion (distortion, 100.0f, 50.0f);
    setConstant (distortion.frame.mix, 0.0005f);
    setConstant (distortion.frame.inputGain, 24.0f);
    setConstant (distortion.frame.outputGain, 24.0f);
    EXPECT_EQ (distortion.processSample (0.3f, 0, 0, cycle, 0, cycle), 0.3f);
    EXPECT_EQ (distortion.processSample (0.3f, 2, 0, cycle, 0, cycle), 0.3f); // channels above 1 pass
}

namespace
{
void prepareSaturation (SaturationModule& saturation, float drive, float warmth, double rate = 48000.0)
{
    setConstant (saturation.frame.mix, 100.0f);
    setConstant (saturation.drive, drive);
    setConstant (saturation.warmth, warmth);
    saturation.prepare ({rate, 512, 2});
}
} // namespace

TEST (SaturationModule, DriveAddsMostlyEvenHarmonicsAtTheSameSmallSignalLevel)
{
    // Levels the transfer curve predicts for a 1 kHz sine without warmth: about +0.2 dB for small signals at any
    // drive, a second harmonic from the curve's asymmetry, and more of both harmonics with drive.
    struct Case
    {
        float drive, amplitude, fundamentalDb, secondDb, thirdDb;
    };
    for (const auto& c : {Case{0.0f, 0.01f, 0.18f, -56.3f, -200.0f}, Case{100.0f, 0.01f, 0.2f, -45.3f, -64.3f},
                          Case{0.0f, 0.5f, 0.19f, -37.5f, -58.9f}, Case{50.0f, 0.5f, -0.76f, -22.78f, -27.69f},
                          Case{100.0f, 0.5f, -6.75f, -15.17f, -13.59f}, Case{100.0f, 0.1f, -0.34f, -25.68f, -33.32f}})
    {
        SaturationModule saturation;
        prepareSaturation (saturation, c.drive, 0.0f);
        const auto levels = harmonicsDb (saturation, 1000.0f, c.amplitude, 48000.0);
        EXPECT_NEAR (levels[0], c.fundamentalDb, 0.3f) << c.drive << " %, " << c.amplitude;
        EXPECT_NEAR (levels[1] - levels[0], c.secondDb, 1.0f) << c.drive << " %, " << c.amplitude;
        if (c.thirdDb > -100.0f)
            EXPECT_NEAR (levels[2] - levels[0], c.thirdDb, 3.0f) << c.drive << " %, " << c.amplitude;
        else
            EXPECT_LT (levels[2] - levels[0], -80.0f) << c.drive << " %, " << c.amplitude;
    }
}

TEST (SaturationModule, WarmthLiftsTheLowsBelow450HertzAndTrimsEverything)
{
    // Small signals: the shelf's up to +2.82 dB below 450 Hz, the trim's up to -3 dB, the curve's +0.18 dB.
    struct Case
    {
        float warmth, frequency, levelDb;
    };
    for (const auto& c : {Case{0.0f, 100.0f, 0.16f}, Case{0.0f, 5000.0f, 0.18f}, Case{100.0f, 100.0f, -0.03f},
                          Case{100.0f, 450.0f, -1.41f}, Case{100.0f, 5000.0f, -2.82f}, Case{50.0f, 100.0f, 0.07f},
                          Case{50.0f, 5000.0f, -1.32f}})
    {
        SaturationModule saturation;
        prepareSaturation (saturation, 0.0f, c.warmth);
        EXPECT_NEAR (harmonicsDb (saturation, c.frequency, 0.01f, 48000.0)[0], c.levelDb, 0.15f)
            << c.warmth << " %, " << c.frequency << " Hz";
    }
}

TEST (SaturationModule, DelaysTheWetSignalBy32SamplesAndBlocksDc)
{
    for (const float drive : {0.0f, 100.0f})
    {
        SaturationModule saturation;
        prepareSaturation (saturation, drive, 0.0f);
        int peak = 0;
        float peakLevel = 0.0f;
        for (int i = 0; i < 200; ++i)
        {
            const float y = std::abs (saturation.processSample (i == 0 ? 0.01f : 0.0f, 0, i, cycle, i, cycle));
            if (y > peakLevel)
            {
                peakLevel = y;
                peak = i;
            }
        }
        EXPECT_EQ (peak, SaturationModule::latencySamples) << drive;

        // A constant input settles to 0 behind the DC blocker (a time constant of about 1000 samples).
        float y = 0.0f;
        for (int i = 0; i < 20000; ++i)
            y = saturation.processSample (0.3f, 0, i, cycle, i, cycle);
        EXPECT_LT (std::abs (y), 1.0e-4f) << drive;
    }
}

TEST (SaturationModule, ChannelsAboveOneAndTheFastPathAreUntouchedByGains)
{
    SaturationModule saturation;
    prepareSaturation (saturation, 80.0f, 80.0f);
    EXPECT_EQ (saturation.processSample (0.7f, 2, 0, cycle, 0, cycle), 0.7f); // no delay, rings untouched
    setConstant (saturation.frame.mix, 0.0005f);
    setConstant (saturation.frame.inputGain, 24.0f);
    setConstant (saturation.frame.outputGain, 24.0f);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ (saturation.processSample (0.01f * (float)(i + 1), 0, i, cycle, i, cycle),
                   i < 32 ? 0.0f : 0.01f * (float)(i - 31));
}

namespace
{
namespace tables
{
#include "modules/SaturationShaperTables.inc"
}

// The shaper as written, one sub-sample and one dot product after another, each sum in tap order.
class PlainShaper
{
public:
    float process (int channel, float x, float driveShare, float scale)
    {
        static constexpr float p[21] = {0.9815587f, 0.9800395f, 0.9783283f, 0.976392f,  0.97419f,   0.9716727f,
                                        0.9687786f, 0.9654307f, 0.9615319f, 0.956959f,  0.9515531f, 0.9451078f,
                                        0.9373515f, 0.9279225f, 0.9163321f, 0.9019101f, 0.8837236f, 0.8604492f,
                                        0.8301739f, 0.7900704f, 0.7417743f};
        const int i = std::min ((int)(driveShare * 20.0f), 19);
        const float pd = driveShare <= 0.0f   ? p[0]
                         : driveShare >= 1.0f ? p[20]
                                              : p[i] + (p[i + 1] - p[i]) * (driveShare * 20.0f - (float)i);
        auto& c = channels[(size_t)channel];
        c.state = (1.0f - pd) * c.state + pd * x;
        std::rotate (c.h.begin(), c.h.begin() + 1, c.h.end());
        c.h[47] = c.state;
        const auto row = [&c] (const std::array<float, 32>& r, int newest)
        {
            float e = 0.0f;
            for (int k = 0; k < 32; ++k)
                e += c.h[(size_t)(newest - k)] * r[(size_t)k];
            return e;
        };
        const float e[4] = {row (tables::interpolationR2, 46), row (tables::interpolationR1, 46),
                            row (tables::interpolationR0, 46),
                            row (tables::interpolationR3, 47) + tables::interpolationR3Last * c.h[15]};
        // 1 / |g| by the bit-level inverse square root of g * g and one Newton step (g is positive here).
        const float g = 2.35f * scale - 1.35f, square = g * g;
        std::uint32_t bits;
        std::memcpy (&bits, &square, sizeof (bits));
        bits = 1597463007u - (bits >> 1);
        float n;
        std::memcpy (&n, &bits, sizeof (n));
        n *= 1.5f - 0.5f * square * n * n;
        std::rotate (c.o.begin(), c.o.begin() + 4, c.o.end());
        for (int q = 0; q < 4; ++q)
        {
            const float u = juce::jlimit (0.0f, 1.0f, 0.5f + 0.2969696f * n * e[q]) * 1024.0f;
            const int k = (int)u;
            const float low = tables::shapingCurve[(size_t)k];
            c.o[(size_t)(188 + q)] =
                (low + (tables::shapingCurve[(size_t)std::min (k + 1, 1024)] - low) * (u - (float)k)) * scale *
                0.84183705f;
        }
        float y = 0.0f;
        for (int j = 0; j <= 128; ++j)
            y += c.o[(size_t)(191 - j)] * tables::decimation[(size_t)j];
        return y;
    }

private:
    struct Channel
    {
        std::array<float, 48> h{};
        std::array<float, 192> o{};
        float state = 0.0f;
    };
    std::array<Channel, 2> channels{};
};

// The saturation computed as written, every decibel value by std::pow at every sample.
class ExactSaturation
{
public:
    ExactSaturation (const SaturationModule& m, double sampleRate) : module (m), rate (sampleRate) {}

    float process (float x, int channel, int pos, int length)
    {
        const float t = moduleProgress (module.frame.follow.get(), pos, length, pos, length);
        auto& c = channels[(size_t)channel];
        const float d = c.dry[(size_t)c.index];
        c.dry[(size_t)c.index] = x;
        c.index = (c.index + 1) % 32;
        const float m = module.frame.mix.sweep (t);
        if (std::abs (m) < 0.001f)
            return d;
        const float drive = module.drive.sweep (t), warmth = module.warmth.sweep (t);
        if (std::abs (warmth - lastWarmth) >= 0.001f)
        {
            lastWarmth = warmth;
            design (juce::jlimit (0.0f, 100.0f, warmth));
        }
        const float xi = x * (float)exactGain (module.frame.inputGain, pos, length);
        const float driveShare = juce::jlimit (0.0f, 100.0f, drive) * 0.01f;
        const float k = juce::jlimit (0.0f, 100.0f, warmth) * 0.01f;
        const float scale = SaturationShaper::driveScale (driveShare);
        const float y2 = shaper.process (channel, c.shelf.processSample (xi), driveShare, scale);
        const float s = c.dc, sNext = y2 + 0.999018729f * s;
        const float o = 0.000980784534f * sNext - 0.999509335f * (s - 0.999018729f * sNext);
        c.dc = sNext;
        const float wet = (float)std::pow (10.0, -3.0 * k / 20.0) * (2.35f * scale - 1.35f) * 0.453441f / scale * o;
        const float gOut = (float)exactGain (module.frame.outputGain, pos, length);
        return d + (m / 100.0f) * (gOut * wet - d);
    }

private:
    void design (float warmthPercent)
    {
        // sqrt (10^(G / 20)) formed as the module forms it: coefficients one float rounding apart already differ
        // by 1e-5 behind +24 dB of input gain, so only the approximated gains may differ here.
        const double a = std::exp2 ((double)(2.8183829f * warmthPercent * 0.01f) * (3.321928094887362 / 40.0));
        const double w0 = 2.0 * juce::MathConstants<double>::pi * 450.0 / rate, cw = std::cos (w0);
        const double s = std::sqrt (a) * std::sin (w0) / 0.707, a0 = (a + 1.0) + (a - 1.0) * cw + s;
        BiquadSection shelf;
        shelf.b0 = (float)(a * ((a + 1.0) - (a - 1.0) * cw + s) / a0);
        shelf.b1 = (float)(2.0 * a * ((a - 1.0) - (a + 1.0) * cw) / a0);
        shelf.b2 = (float)(a * ((a + 1.0) - (a - 1.0) * cw - s) / a0);
        shelf.a1 = (float)(-2.0 * ((a - 1.0) + (a + 1.0) * cw) / a0);
        shelf.a2 = (float)(((a + 1.0) + (a - 1.0) * cw - s) / a0);
        for (auto& c : channels)
            c.shelf.copyCoefficients (shelf);
    }

    struct Channel
    {
        BiquadSection shelf;
        std::array<float, 32> dry{};
        int index = 0;
        float dc = 0.0f;
    };

    const SaturationModule& module;
    double rate;
    PlainShaper shaper;
    std::array<Channel, 2> channels{};
    float lastWarmth = -1.0f;
};
} // namespace

TEST (SaturationModule, StaysWithinMinus100DecibelsOfTheExactComputation)
{
    EXPECT_LT ((worstDifferenceFromExact<SaturationModule, ExactSaturation>()), 1.0e-5f);
}
