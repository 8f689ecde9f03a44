#include "modules/TelephoneModule.h"

#include "ModuleControls.h"
#include "ToneModuleRun.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;

// The three filters for a peak amount, designed from scratch as JUCE coefficient objects with the decibel rule
// computed exactly (in double): the reference the module's in-place designs must match.
std::array<Coefficients::Ptr, 3> referenceDesign (float peakAmount, double rate)
{
    const float p = juce::jlimit (0.0f, 100.0f, peakAmount) * 0.01f;
    const float q = 1.1f + 2.2f * p;
    const auto a = (float)std::sqrt (std::pow (10.0, (-0.75 - 1.5 * (double)p) / 20.0));
    const float w = juce::MathConstants<float>::twoPi * 1200.0f / (float)rate;
    const float alpha = std::sin (w) / (2.0f * (1.8f + 3.6f * p));
    return {Coefficients::makeHighPass (rate, 570.0f + 1140.0f * p, q),
            new Coefficients (1.0f + alpha * a, -2.0f * std::cos (w), 1.0f - alpha * a, 1.0f + alpha / a,
                              -2.0f * std::cos (w), 1.0f - alpha / a),
            Coefficients::makeLowPass (rate, 4400.0f - 2200.0f * p, q)};
}

void setUp (TelephoneModule& telephone, float peakAmount, double rate = 48000.0)
{
    setConstant (telephone.frame.mix, 100.0f);
    setConstant (telephone.peak, peakAmount);
    telephone.prepare ({rate, 512, 2});
}

} // namespace

TEST (TelephoneModule, ResponseIsTheBandOfItsThreeFiltersAtEachPeakAmount)
{
    // At amount 50: high-pass 1140 Hz, a 1.5 dB cut at 1200 Hz and low-pass 3300 Hz, each with Q 2.2 or 3.6.
    for (const float amount : {0.0f, 50.0f, 100.0f})
        for (const float f : {250.0f, 800.0f, 1200.0f, 2000.0f, 3300.0f, 8000.0f})
        {
            TelephoneModule telephone;
            setUp (telephone, amount);
            double expectedDb = 0.0;
            for (const auto& c : referenceDesign (amount, 48000.0))
                expectedDb += 20.0 * std::log10 (c->getMagnitudeForFrequency (f, 48000.0));
            EXPECT_NEAR (sineGainDb (telephone, f, 0.01f, 48000.0, 0.5), expectedDb, 0.05)
                << "amount " << amount << " at " << f << " Hz";
        }

    // The named points: at amount 50 the band sheds more than 20 dB by 250 Hz and 12 dB by 8 kHz.
    TelephoneModule low, high;
    setUp (low, 50.0f);
    setUp (high, 50.0f);
    EXPECT_LT (sineGainDb (low, 250.0f, 0.01f, 48000.0, 0.5), -20.0f);
    EXPECT_LT (sineGainDb (high, 8000.0f, 0.01f, 48000.0, 0.5), -12.0f);
}

TEST (TelephoneModule, InPlaceDesignsMatchFreshCoefficientObjectsWhileThePeakSweeps)
{
    // The reference rebuilds all three coefficient objects for every sample, as a straightforward design would;
    // the module redesigns in place only when the amount moves. Full scale in and out: within 1e-5.
    const double rate = 44100.0;
    const int cycle = 6000;
    TelephoneModule telephone;
    telephone.frame.follow.set (1.0f);
    setConstant (telephone.frame.mix, 100.0f);
    telephone.peak.setStart (0.0f);
    telephone.peak.setEnd (100.0f);
    telephone.prepare ({rate, 512, 2});

    std::array<std::array<juce::dsp::IIR::Filter<float>, 3>, 2> reference;
    float largestDifference = 0.0f;
    for (int i = 0; i < 2 * cycle; ++i)
    {
        const int pos = i % cycle;
        const auto design = referenceDesign (100.0f * ((float)pos / (float)cycle), rate);
        for (int c = 0; c < 2; ++c)
        {
            const float x = (i / 300) % 2 == 0 ? (c == 0 ? 1.0f : -1.0f) : std::sin (0.3f * (float)i);
            float y = x;
            for (size_t s = 0; s < 3; ++s)
            {
                reference[(size_t)c][s].coefficients = design[s];
                y = reference[(size_t)c][s].processSample (y);
            }
            const float out = telephone.processSample (x, c, pos, cycle, pos, cycle);
            largestDifference = std::max (largestDifference, std::abs (out - y));
        }
    }
    EXPECT_LT (largestDifference, 1.0e-5f);
}

TEST (TelephoneModule, SweepingThePeakAllocatesNothing)
{
    TelephoneModule telephone;
    telephone.frame.follow.set (1.0f);
    setConstant (telephone.frame.mix, 80.0f);
    telephone.peak.setStart (10.0f);
    telephone.peak.setEnd (90.0f);
    telephone.prepare ({48000.0, 512, 2});
    expectNoAllocationInProcessBlock (telephone);
}

TEST (TelephoneModule, MixZeroInactiveAndExtraChannelsPassAsTheFrameSays)
{
    const auto input = toneTestSignal (3, 2000);
    TelephoneModule telephone;
    setUp (telephone, 50.0f);
    setConstant (telephone.frame.mix, 0.0f);
    TelephoneModule inactive;
    setUp (inactive, 50.0f);
    inactive.frame.follow.set (2.0f);
    TelephoneModule wet;
    setUp (wet, 50.0f);
    const auto mixZero = rendered (telephone, input, 64), passed = rendered (inactive, input, 64);
    const auto filtered = rendered (wet, input, 64);
    for (int i = 0; i < input.getNumSamples(); ++i)
        for (int c = 0; c < 3; ++c)
        {
            ASSERT_EQ (mixZero.getSample (c, i), input.getSample (c, i));
            ASSERT_EQ (passed.getSample (c, i), input.getSample (c, i));
        }
    for (int i = 0; i < input.getNumSamples(); ++i)
        ASSERT_EQ (filtered.getSample (2, i), input.getSample (2, i)) << "a third channel passes unchanged";

    // The output gain acts on the filtered part only, so mix 0 and mix just above it both give the input gain's dry.
    setConstant (telephone.frame.inputGain, 6.0f);
    setConstant (telephone.frame.outputGain, -12.0f);
    const float dry = 0.5f * std::pow (10.0f, 0.3f);
    EXPECT_NEAR (telephone.processSample (0.5f, 0, 0, 24000, 0, 24000), dry, 1.0e-6f);
    setConstant (telephone.frame.mix, 0.002f);
    EXPECT_NEAR (telephone.processSample (0.5f, 0, 1, 24000, 1, 24000), dry * (1.0f - 0.00002f), 1.0e-5f);
}

TEST (TelephoneModule, BlocksOf1_7_64And512GiveTheSameOutput)
{
    const auto input = toneTestSignal (2, 12000);
    TelephoneModule telephone;
    sweepFrameControls (telephone.frame);
    telephone.peak.setStart (0.0f);
    telephone.peak.setEnd (100.0f);
    telephone.prepare ({48000.0, 512, 2});
    expectSameOutputInAnyBlockSize (telephone, input);
}

TEST (TelephoneModule, OutputStaysFiniteAndBoundedAtTheControlExtremesAndLowRates)
{
    // Below 8.9 kHz the low-pass would sit above the Nyquist frequency (4400 Hz) and blow up: every design is
    // held at 0.45 of the rate. The resonant band adds at most 20 dB to +24 dB in and out: below 70 dB.
    const float bound = std::pow (10.0f, 70.0f / 20.0f);
    for (const double rate : {6000.0, 8000.0, 16000.0, 44100.0, 48000.0, 96000.0})
        for (const float loud : {1.0f, 0.0f})
            for (const auto& [start, end] : {std::pair{0.0f, 0.0f}, {100.0f, 100.0f}, {0.0f, 100.0f}})
            {
                TelephoneModule telephone;
                loudestFrame (telephone.frame);
                telephone.peak.setStart (start);
                telephone.peak.setEnd (end);
                telephone.prepare ({rate, 512, 2});
                const float peak = peakOrInfinity (rendered (telephone, toneTestSignal (2, 24000, loud), 512, 3000));
                EXPECT_LE (peak, loud * bound) << rate << " Hz, amount " << start << ".." << end;
            }
}
