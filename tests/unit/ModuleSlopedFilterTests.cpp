#include "modules/HipassModule.h"
#include "modules/LopassModule.h"

#include "ModuleControls.h"
#include "SineDistortion.h"
#include "ToneModuleRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
template <typename Module> void setUp (Module& module, float frequency, float q, int slope, double rate = 48000.0)
{
    setConstant (module.frame.mix, 100.0f);
    setConstant (module.frequency, frequency);
    setConstant (module.q, q);
    module.slope.set ((float)slope);
    module.prepare ({rate, 512, 2});
}

// The analog prototype's gain in dB at w = tan (pi f / r) / tan (pi f0 / r): the bilinear transform maps it
// exactly onto the digital response. `sections` lists the Q of each second-order section, 0 for a first-order one.
double prototypeGainDb (bool highPass, double w, const std::vector<double>& sections)
{
    if (highPass)
        w = 1.0 / w; // a high-pass at w is the low-pass at 1 / w
    double power = 1.0;
    for (const double q : sections)
        power *= q == 0.0 ? 1.0 / (1.0 + w * w) : 1.0 / ((1.0 - w * w) * (1.0 - w * w) + (w / q) * (w / q));
    return 10.0 * std::log10 (power);
}

// The sections each slope runs, resonant one first.
std::vector<double> slopeSections (int slope, double q)
{
    switch (slope)
    {
        case 0:
            return {q};
        case 1:
            return {q, 0.0};
        case 2:
            return {q, 0.707};
        case 3:
            return {q, 0.707, 0.0};
        default:
            return {q, 0.707, 0.707, 0.707};
    }
}

template <typename Module> void checkResponse (bool highPass)
{
    const double rate = 48000.0, cutOff = 1000.0;
    for (int slope = 0; slope <= 4; ++slope)
        for (const double q : {0.707, 4.0})
            for (const double f : {500.0, 1000.0, 2000.0})
            {
                Module module;
                setUp (module, (float)cutOff, (float)q, slope);
                const double w = std::tan (juce::MathConstants<double>::pi * f / rate) /
                                 std::tan (juce::MathConstants<double>::pi * cutOff / rate);
                EXPECT_NEAR (sineGainDb (module, (float)f, 0.01f, rate, 0.5),
                             prototypeGainDb (highPass, w, slopeSections (slope, q)), 0.05)
                    << (highPass ? "high-pass" : "low-pass") << " slope " << slope << " q " << q << " at " << f;
            }
}

template <typename Module> void sweepEverything (Module& module)
{
    sweepFrameControls (module.frame);
    module.frequency.setStart (200.0f);
    module.frequency.setEnd (9000.0f);
    module.q.setStart (0.5f);
    module.q.setEnd (6.0f);
    module.slope.set (3.0f);
    module.prepare ({48000.0, 512, 2});
}
} // namespace

TEST (SlopedFilterModules, ResponseFollowsThePrototypeOfEachSlopeAndResonance)
{
    checkResponse<LopassModule> (false);
    checkResponse<HipassModule> (true);
}

TEST (SlopedFilterModules, CutOffIsHeldAtMost0_45OfTheRate)
{
    // A cut-off asked above 0.45 of the rate gives exactly the output of one asked at 0.45 of the rate.
    for (const double rate : {16000.0, 44100.0})
    {
        const auto input = toneTestSignal (2, 4800);
        LopassModule asked, held;
        setUp (asked, 20000.0f, 2.0f, 1, rate);
        setUp (held, (float)(0.45 * rate), 2.0f, 1, rate);
        HipassModule askedHigh, heldHigh;
        setUp (askedHigh, 20000.0f, 2.0f, 1, rate);
        setUp (heldHigh, (float)(0.45 * rate), 2.0f, 1, rate);
        const auto a = rendered (asked, input, 64), b = rendered (held, input, 64);
        const auto c = rendered (askedHigh, input, 64), d = rendered (heldHigh, input, 64);
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << rate << " Hz, sample " << i;
            ASSERT_EQ (c.getSample (1, i), d.getSample (1, i)) << rate << " Hz, sample " << i;
        }
    }
}

TEST (SlopedFilterModules, SoftClipIsTheInputUpToTheKneeThenBendsWithoutAStepTowardOne)
{
    // Odd, the input itself up to 0.667, above it rising with a slope that starts at 1 and never exceeds it, and
    // never beyond 1 in magnitude.
    const auto clip = [] (float y) { return SlopedFilterCascade<PassBand::low>::softClip (y); };
    const float step = 1.0e-4f;
    float previous = clip (-3.0f);
    for (float y = -3.0f + step; y <= 3.0f; y += step)
    {
        const float c = clip (y);
        if (std::abs (y) <= 0.667f)
        {
            ASSERT_EQ (c, y);
        }
        ASSERT_LE (std::abs (c), 1.0f) << y;
        ASSERT_EQ (clip (-y), -c) << y;
        ASSERT_GE (c, previous) << y;
        ASSERT_LE (c - previous, step * 1.001f) << y;
        previous = c;
    }
    EXPECT_GT ((clip (0.668f) - clip (0.667f)) / 0.001f, 0.99f); // no corner at the knee
    EXPECT_LT (clip (1.0f), 0.95f);                              // bending well before full scale
    for (const float far : {1.0e6f, INFINITY})
    {
        EXPECT_EQ (clip (far), 1.0f);
        EXPECT_EQ (clip (-far), -1.0f);
    }
    EXPECT_EQ (SlopedFilterCascade<PassBand::high>::softClip (0.9f), clip (0.9f));
}

namespace
{
// Kicks (decaying sines falling from 150 to 50 Hz) every quarter second with hi-hat-like noise bursts some 20 dB
// quieter between them, peaking at -1 dB of full scale.
std::vector<float> drumLoop (double rate, int frames)
{
    std::vector<float> x ((size_t)frames);
    juce::Random random (5);
    const int beat = (int)(rate / 4);
    double phase = 0.0;
    float peak = 0.0f;
    for (int i = 0; i < frames; ++i)
    {
        const int kick = i % beat, burst = (i + beat / 2) % beat;
        if (kick == 0)
            phase = 0.0;
        phase += juce::MathConstants<double>::twoPi * (50.0 + 100.0 * std::exp (-kick / (0.01 * rate))) / rate;
        const double body = std::exp (-kick / (0.08 * rate)) * std::sin (phase);
        const double noise = std::exp (-burst / (0.03 * rate)) * (random.nextFloat() * 2.0f - 1.0f);
        x[(size_t)i] = (float)(0.8 * body + 0.08 * noise);
        peak = std::max (peak, std::abs (x[(size_t)i]));
    }
    for (auto& v : x)
        v *= std::pow (10.0f, -1.0f / 20.0f) / peak;
    return x;
}

// The output samples after the first 10 ms (where the filters' own onset rings) that step further from their
// neighbour than the input's largest step, by more than the 0.2 % a sampled sine's steps vary with its phase.
int stepsLargerThanTheInputs (const std::vector<float>& in, const std::vector<float>& out)
{
    const float largest = 1.01f * largestStep (in);
    int count = 0;
    for (size_t i = 480; i < out.size(); ++i)
        count += std::abs (out[i] - out[i - 1]) > largest ? 1 : 0;
    return count;
}

// `in` through a module at its defaults, fully wet, on both channels: channel 0's output.
template <typename Module> std::vector<float> throughDefaults (const std::vector<float>& in)
{
    Module module;
    setConstant (module.frame.mix, 100.0f);
    module.prepare ({48000.0, 512, 2});
    return throughModule (module, in);
}

template <typename Module> void checkHotSignalsAtDefaults (const char* name)
{
    // A 1 kHz sine at and above the knee: no more distortion than tanh, the smooth saturator, makes of it, and at
    // 0.70 less than -30 dB. Neither the sines nor a drum loop ever step further than the input does.
    const double rate = 48000.0;
    for (const float amplitude : {0.70f, 0.85f, 1.0f})
    {
        const auto in = sineWave (1000.0, amplitude, rate, 9600);
        const auto out = throughDefaults<Module> (in);
        std::vector<float> saturated (in);
        for (auto& v : saturated)
            v = std::tanh (v);
        const double distortionDb = measureSine (out, 1000.0, rate, 4800).distortionDb;
        EXPECT_LE (distortionDb, measureSine (saturated, 1000.0, rate, 4800).distortionDb) << name << " " << amplitude;
        if (amplitude < 0.75f)
        {
            EXPECT_LT (distortionDb, -30.0) << name;
        }
        EXPECT_EQ (stepsLargerThanTheInputs (in, out), 0) << name << " " << amplitude;
    }
    const auto drums = drumLoop (rate, 2 * (int)rate);
    EXPECT_EQ (stepsLargerThanTheInputs (drums, throughDefaults<Module> (drums)), 0) << name << " drums";
}

// Gain in dB at `f` of a module at 1 kHz and Q 0.707 whose slope changes from `from` to `to` after 10 ms.
template <typename Module> double gainAfterSlopeChangeDb (double f, int from, int to)
{
    Module module;
    setUp (module, 1000.0f, 0.707f, from);
    throughModule (module, std::vector<float> (480, 0.0f));
    module.slope.set ((float)to);
    return sineGainDb (module, (float)f, 0.01f, 48000.0, 0.5);
}
} // namespace

TEST (SlopedFilterModules, HotSignalsAtTheDefaultsDistortLittleAndNeverStep)
{
    checkHotSignalsAtDefaults<LopassModule> ("low-pass");
    checkHotSignalsAtDefaults<HipassModule> ("high-pass");
}

TEST (SlopedFilterModules, ASlopeChangeActsAtTheNextFrameWithCutOffAndQHeld)
{
    // Cascade: one frame after the change the sections are those of the new slope. Module: the response follows.
    for (const auto& change : {std::pair{0, 4}, std::pair{4, 1}, std::pair{2, 3}})
    {
        SlopedFilterCascade<PassBand::high> cascade;
        cascade.prepare (48000.0f);
        cascade.reset (1000.0f, 2.0f, change.first);
        cascade.process (0.0f, 0, 1000.0f, 2.0f, change.first);
        cascade.process (0.0f, 0, 1000.0f, 2.0f, change.second);
        SlopedFilterCascade<PassBand::high>::Sections expected;
        SlopedFilterCascade<PassBand::high>::designSections (expected, 1000.0f, 2.0f, change.second, 48000.0f);
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const auto& s = cascade.sectionCoefficients()[i];
            EXPECT_TRUE (s.b0 == expected[i].b0 && s.b1 == expected[i].b1 && s.b2 == expected[i].b2 &&
                         s.a1 == expected[i].a1 && s.a2 == expected[i].a2)
                << change.first << " to " << change.second << ", section " << i;
        }
    }

    const struct
    {
        bool highPass;
        int from, to;
    } changes[] = {{false, 0, 4}, {true, 0, 4}, {false, 4, 1}, {true, 3, 2}};
    for (const auto& c : changes)
    {
        const double rate = 48000.0, f = c.highPass ? 500.0 : 2000.0; // an octave into the stop band
        const double w = std::tan (juce::MathConstants<double>::pi * f / rate) /
                         std::tan (juce::MathConstants<double>::pi * 1000.0 / rate);
        const double gainDb = c.highPass ? gainAfterSlopeChangeDb<HipassModule> (f, c.from, c.to)
                                         : gainAfterSlopeChangeDb<LopassModule> (f, c.from, c.to);
        EXPECT_NEAR (gainDb, prototypeGainDb (c.highPass, w, slopeSections (c.to, 0.707)), 0.05)
            << (c.highPass ? "high-pass " : "low-pass ") << c.from << " to " << c.to;
    }
}

TEST (SlopedFilterModules, CutOffAndQGlideOver10msOnceAFrame)
{
    // 480 steps at 48 kHz: 240 frames after a jump from 1000 to 5000 Hz and Q 0.707 to 2.707 the sections are
    // those of 3000 Hz and Q 1.707; channel 1 neither moves the glide nor designs.
    SlopedFilterCascade<PassBand::low> cascade;
    cascade.prepare (48000.0f);
    cascade.reset (1000.0f, 0.707f, 2);
    for (int frame = 0; frame < 240; ++frame)
    {
        cascade.process (0.0f, 0, 5000.0f, 2.707f, 2);
        cascade.process (0.0f, 1, 5000.0f, 2.707f, 2);
    }
    SlopedFilterCascade<PassBand::low>::Sections expected;
    SlopedFilterCascade<PassBand::low>::designSections (expected, 3000.0f, 1.707f, 2, 48000.0f);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& s = cascade.sectionCoefficients()[i];
        EXPECT_NEAR (s.b0, expected[i].b0, 1.0e-5f) << i;
        EXPECT_NEAR (s.b1, expected[i].b1, 1.0e-5f) << i;
        EXPECT_NEAR (s.a1, expected[i].a1, 1.0e-5f) << i;
        EXPECT_NEAR (s.a2, expected[i].a2, 1.0e-5f) << i;
    }
}

TEST (SlopedFilterModules, MixZeroAndInactivePassTheInput)
{
    // Mix 0 with the gains at 0 dB, and Inactive whatever the mix: the input unchanged. Mix 0 with gains: both
    // apply both swept gains.
    const auto input = toneTestSignal (2, 2000);
    const int cycle = 1000;
    LopassModule low;
    HipassModule high;
    for (auto* frame : {&low.frame, &high.frame})
    {
        frame->follow.set (0.0f);
        setConstant (frame->mix, 0.0f);
    }
    low.prepare ({48000.0, 512, 2});
    high.prepare ({48000.0, 512, 2});
    const auto lowOut = rendered (low, input, 64, cycle), highOut = rendered (high, input, 64, cycle);

    LopassModule lowInactive;
    lowInactive.frame.follow.set (2.0f);
    setConstant (lowInactive.frame.mix, 100.0f);
    lowInactive.prepare ({48000.0, 512, 2});
    const auto inactiveOut = rendered (lowInactive, input, 64, cycle);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            ASSERT_EQ (lowOut.getSample (c, i), input.getSample (c, i));
            ASSERT_EQ (highOut.getSample (c, i), input.getSample (c, i));
            ASSERT_EQ (inactiveOut.getSample (c, i), input.getSample (c, i));
        }

    for (auto* frame : {&low.frame, &high.frame})
    {
        frame->inputGain.setStart (6.0f);
        frame->inputGain.setEnd (-6.0f);
        frame->outputGain.setStart (-12.0f);
        frame->outputGain.setEnd (12.0f);
    }
    const int half = cycle / 2; // input and output swept to 0 dB
    EXPECT_NEAR (low.processSample (0.5f, 0, half, cycle, half, cycle), 0.5f, 1.0e-6f);
    EXPECT_NEAR (high.processSample (0.5f, 0, half, cycle, half, cycle), 0.5f, 1.0e-6f);
}

TEST (SlopedFilterModules, BlocksOf1_7_64And512GiveTheSameOutputAndAllocateNothing)
{
    const auto input = toneTestSignal (2, 12000);
    LopassModule low;
    sweepEverything (low);
    HipassModule high;
    sweepEverything (high);
    expectSameOutputInAnyBlockSize (low, input);
    expectSameOutputInAnyBlockSize (high, input);
    expectNoAllocationInProcessBlock (low);
    expectNoAllocationInProcessBlock (high);
}

TEST (SlopedFilterModules, OutputStaysFiniteAndBoundedAtTheControlExtremes)
{
    // Every corner of cut-off, Q and slope, held or swept from one end to the other, with +24 dB of input and
    // output gain: the clipper bounds the wet signal to 1, so the output stays within 24 dB of full scale.
    const float bound = std::pow (10.0f, 24.0f / 20.0f) * 1.0001f;
    for (const double rate : {16000.0, 44100.0, 48000.0, 96000.0})
        for (const float loud : {1.0f, 0.0f})
        {
            const auto input = toneTestSignal (2, 3000, loud);
            for (int corner = 0; corner < 16; ++corner)
            {
                const float f0 = (corner & 1) != 0 ? 20000.0f : 20.0f;
                const float q0 = (corner & 2) != 0 ? 18.0f : 0.1f;
                const int slope = (corner & 4) != 0 ? 4 : 0;
                const bool swept = (corner & 8) != 0;
                const auto configure = [&] (auto& module)
                {
                    loudestFrame (module.frame);
                    module.frequency.setStart (f0);
                    module.frequency.setEnd (swept ? 20020.0f - f0 : f0);
                    module.q.setStart (q0);
                    module.q.setEnd (swept ? 18.1f - q0 : q0);
                    module.slope.set ((float)slope);
                    module.prepare ({rate, 512, 2});
                };
                LopassModule low;
                configure (low);
                HipassModule high;
                configure (high);
                const float lowPeak = peakOrInfinity (rendered (low, input, 512, 1500));
                const float highPeak = peakOrInfinity (rendered (high, input, 512, 1500));
                EXPECT_LE (lowPeak, bound) << rate << " Hz, corner " << corner << ", level " << loud;
                EXPECT_LE (highPeak, bound) << rate << " Hz, corner " << corner << ", level " << loud;
                if (loud == 0.0f)
                {
                    EXPECT_EQ (lowPeak + highPeak, 0.0f);
                }
            }
        }
}
