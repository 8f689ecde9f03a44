#include "HipassModule.h"
#include "LopassModule.h"

#include "ModuleControls.h"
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

TEST (SlopedFilterModules, SoftClipBendsBetweenTheKneeAndOneAndHoldsBeyond)
{
    const struct
    {
        float y, expected;
    } cases[] = {
        {0.0f, 0.0f}, {0.5f, 0.5f}, {0.667f, 0.667f}, {-0.667f, -0.667f}, {0.8f, 0.944f}, {-0.9f, -0.9855f},
        {1.0f, 1.0f}, {1.2f, 1.0f}, {1.8f, 1.0f},     {-2.0f, -1.0f},     {1.0e6f, 1.0f}, {-INFINITY, -1.0f},
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (SlopedFilterCascade<PassBand::low>::softClip (c.y), c.expected, 1.0e-6f) << c.y;
        EXPECT_NEAR (SlopedFilterCascade<PassBand::high>::softClip (c.y), c.expected, 1.0e-6f) << c.y;
    }
}

TEST (SlopedFilterModules, CutOffAndQGlideOver10msOnceAFrame)
{
    // 480 steps at 48 kHz: 240 frames after a jump from 1000 to 5000 Hz and Q 0.707 to 2.707 the sections are
    // those of 3000 Hz and Q 1.707; channel 1 neither moves the glide nor designs apart from channel 0.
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
    for (int channel = 0; channel < 2; ++channel)
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const auto& s = cascade.channelSections (channel)[i];
            EXPECT_NEAR (s.b0, expected[i].b0, 1.0e-5f) << channel << " " << i;
            EXPECT_NEAR (s.b1, expected[i].b1, 1.0e-5f) << channel << " " << i;
            EXPECT_NEAR (s.a1, expected[i].a1, 1.0e-5f) << channel << " " << i;
            EXPECT_NEAR (s.a2, expected[i].a2, 1.0e-5f) << channel << " " << i;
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
