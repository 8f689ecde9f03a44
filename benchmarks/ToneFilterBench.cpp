/*
 * Times the low-pass, high-pass, telephone and exciter modules against JUCE filters whose
 * coefficients are redesigned at every sample frame. sweptCutOff and sweptQ define the ramp that
 * both sides follow: the module runs get it as sweep end points, and the JUCE runs compute it per
 * sample from the block's start position. Module benchmarks set the shared sweeping flag
 * themselves before sweepFrame and sweep, then prepare and call runModule. JUCE benchmarks build
 * their filters and pass runBlocks a per-block lambda that receives the buffer and its first
 * position.
 */
#include "modules/ExciterModule.h"
#include "modules/HipassModule.h"
#include "modules/LopassModule.h"
#include "ModuleBenchRun.h"
#include "modules/TelephoneModule.h"

#include <benchmark/benchmark.h>

#include <array>

// The filter modules sweeping their cut-off over every sample of the cycle, against JUCE's filters swept the same
// way: the cut-off recomputed every sample frame and shared by both channels.

namespace
{
using namespace module_bench;

// Cut-off and Q of a sweep at a cycle position, as the modules reach them.
float sweptCutOff (int position) { return 200.0f + 7800.0f * (float)position / (float)cycleLength; }
// Runs from Q 0.7 at position 0 to 4.0 at cycleLength, reaching 2.35 halfway. The cut-off above
// runs from 200 Hz to 8000 Hz, reaching 4100 Hz halfway.
float sweptQ (int position) { return 0.7f + 3.3f * (float)position / (float)cycleLength; }

// The sweep ends are sweptCutOff and sweptQ at cycleLength, so the module's ramp finishes where
// the JUCE per-sample formula does.
template <typename Module> void setUpSlopedFilter (Module& module, int slope)
{
    // sweeping is shared state and telephoneModule can leave it false, so it is forced true before
    // the frame and controls are swept.
    sweeping = true;
    sweepFrame (module.frame);
    sweep (module.frequency, sweptCutOff (0), sweptCutOff (cycleLength));
    sweep (module.q, sweptQ (0), sweptQ (cycleLength));
    module.slope.set ((float)slope);
    // Every module here is prepared only after all of its controls are set.
    module.prepare (spec);
}

// Range 0: the slope (0: two poles, 4: eight poles).
void lopassModule (benchmark::State& state)
{
    LopassModule lopass;
    // The registration passes slope 0 (two poles) or 4 (eight poles).
    setUpSlopedFilter (lopass, (int)state.range (0));
    runModule (state, lopass);
}

void hipassModule (benchmark::State& state)
{
    HipassModule hipass;
    setUpSlopedFilter (hipass, (int)state.range (0));
    runModule (state, hipass);
}

// Range 0: how many second-order sections run in series (1 or 4), all redesigned every sample frame.
void juceIirSwept (benchmark::State& state)
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    // All four sections are built, but only the first `sections` of them (1 or 4) run.
    const int sections = (int)state.range (0);
    // Each coefficient pointer is handed to both the left and the right filter, so one assignment
    // retunes both channels.
    std::array<Coefficients::Ptr, 4> coefficients;
    std::array<std::array<juce::dsp::IIR::Filter<float>, 4>, 2> filters;
    for (size_t s = 0; s < coefficients.size(); ++s)
    {
        // This 1000 Hz design is replaced at the first sample by the swept one.
        coefficients[s] = Coefficients::makeLowPass (sampleRate, 1000.0f);
        for (auto& channel : filters)
            channel[s] = juce::dsp::IIR::Filter<float> (coefficients[s]);
    }
    runBlocks (state,
               [&] (juce::AudioBuffer<float>& buffer, int start)
               {
                   auto* left = buffer.getWritePointer (0);
                   auto* right = buffer.getWritePointer (1);
                   for (int i = 0; i < blockSize; ++i)
                   {
                       // The design is computed once per sample frame and then copied into every
                       // active section, so with four sections the same second-order stage runs
                       // four times in series.
                       const auto design = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (
                           sampleRate, sweptCutOff (start + i), sweptQ (start + i));
                       for (int s = 0; s < sections; ++s)
                       {
                           *coefficients[(size_t)s] = design;
                           // Each channel runs through section s before moving on to the next
                           // section.
                           left[i] = filters[0][(size_t)s].processSample (left[i]);
                           right[i] = filters[1][(size_t)s].processSample (right[i]);
                       }
                   }
               });
}

void juceStateVariableSwept (benchmark::State& state)
{
    // A single filter object serves both channels by index 0 and 1, once it is prepared with the
    // stereo spec.
    juce::dsp::StateVariableTPTFilter<float> filter;
    filter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    filter.prepare (spec);
    runBlocks (state,
               [&] (juce::AudioBuffer<float>& buffer, int start)
               {
                   auto* left = buffer.getWritePointer (0);
                   auto* right = buffer.getWritePointer (1);
                   for (int i = 0; i < blockSize; ++i)
                   {
                       // The cut-off and the resonance are both reset at every sample, following
                       // the same ramp as the IIR run.
                       filter.setCutoffFrequency (sweptCutOff (start + i));
                       filter.setResonance (sweptQ (start + i));
                       left[i] = filter.processSample (0, left[i]);
                       right[i] = filter.processSample (1, right[i]);
                   }
               });
}

// Range 0: 1 sweeps the peak amount (every filter redesigned every sample frame), 0 holds it.
void telephoneModule (benchmark::State& state)
{
    // At argument 0 the peak stays at its start of 0.
    sweeping = state.range (0) != 0;
    TelephoneModule telephone;
    sweepFrame (telephone.frame);
    sweep (telephone.peak, 0.0f, 100.0f);
    telephone.prepare (spec);
    runModule (state, telephone);
}

// The telephone's three filters as JUCE IIR filters, their coefficients redesigned in place every sample frame.
void juceTelephoneSwept (benchmark::State& state)
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    using Design = juce::dsp::IIR::ArrayCoefficients<float>;
    // Each of the three coefficient sets is shared by the filters in the same slot on both
    // channels.
    std::array<Coefficients::Ptr, 3> coefficients{Coefficients::makeHighPass (sampleRate, 1000.0f),
                                                  Coefficients::makePeakFilter (sampleRate, 1200.0f, 2.0f, 0.8f),
                                                  Coefficients::makeLowPass (sampleRate, 3000.0f)};
    std::array<std::array<juce::dsp::IIR::Filter<float>, 3>, 2> filters;
    for (auto& channel : filters)
        for (size_t s = 0; s < coefficients.size(); ++s)
            channel[s] = juce::dsp::IIR::Filter<float> (coefficients[s]);
    runBlocks (state,
               [&] (juce::AudioBuffer<float>& buffer, int start)
               {
                   for (int i = 0; i < blockSize; ++i)
                   {
                       // p runs from 0 to 1 over the cycle. At p = 0.5 the high-pass is at 1140 Hz
                       // with Q 2.2, the peak has Q 3.6 and -1.5 dB of gain, and the low-pass is
                       // at 3300 Hz with Q 2.2. This run has no argument, so it always sweeps,
                       // matching the telephone's argument-1 run.
                       const float p = (float)(start + i) / (float)cycleLength;
                       *coefficients[0] = Design::makeHighPass (sampleRate, 570.0f + 1140.0f * p, 1.1f + 2.2f * p);
                       *coefficients[1] = Design::makePeakFilter (sampleRate, 1200.0f, 1.8f + 3.6f * p,
                                                                  juce::Decibels::decibelsToGain (-0.75f - 1.5f * p));
                       *coefficients[2] = Design::makeLowPass (sampleRate, 4400.0f - 2200.0f * p, 1.1f + 2.2f * p);
                       for (int c = 0; c < 2; ++c)
                       {
                           float x = buffer.getSample (c, i);
                           // Samples pass through the high-pass, peak and low-pass in array order.
                           for (auto& filter : filters[(size_t)c])
                               x = filter.processSample (x);
                           buffer.setSample (c, i, x);
                       }
                   }
               });
}

void exciterModule (benchmark::State& state)
{
    // The exciter is registered without an argument and always runs swept.
    sweeping = true;
    ExciterModule exciter;
    sweepFrame (exciter.frame);
    sweep (exciter.frequency, 2000.0f, 10000.0f);
    sweep (exciter.amount, 20.0f, 90.0f);
    exciter.prepare (spec);
    runModule (state, exciter);
}

// The exciter's nearest stock kernel: its high-pass swept as a JUCE filter, then a tanh shaper.
void juceHighPassAndShaperSwept (benchmark::State& state)
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    // A single coefficient object feeds both channel filters, so the one assignment per sample
    // retunes both of them.
    auto coefficients = Coefficients::makeHighPass (sampleRate, 2000.0f);
    std::array<juce::dsp::IIR::Filter<float>, 2> filters{juce::dsp::IIR::Filter<float> (coefficients),
                                                         juce::dsp::IIR::Filter<float> (coefficients)};
    juce::dsp::WaveShaper<float> shaper{[] (float x) { return std::tanh (x); }};
    runBlocks (state,
               [&] (juce::AudioBuffer<float>& buffer, int start)
               {
                   for (int i = 0; i < blockSize; ++i)
                   {
                       // Follows the module's frequency sweep from 2000 Hz to 10000 Hz, with Q
                       // held at 0.7.
                       const float hz = 2000.0f + 8000.0f * (float)(start + i) / (float)cycleLength;
                       *coefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (sampleRate, hz, 0.7f);
                       for (int c = 0; c < 2; ++c)
                       {
                           const float x = buffer.getSample (c, i);
                           // The output is the dry input plus half of the tanh of four times the
                           // high-passed signal. For example, a high-passed value of 0.1 becomes
                           // tanh(0.4) ≈ 0.38, which adds about 0.19.
                           buffer.setSample (
                               c, i, x + 0.5f * shaper.processSample (4.0f * filters[(size_t)c].processSample (x)));
                       }
                   }
               });
}
} // namespace

BENCHMARK (lopassModule)->ArgName ("slope")->Arg (0)->Arg (4);
BENCHMARK (hipassModule)->ArgName ("slope")->Arg (0)->Arg (4);
// Compares one redesigned section against four, matching the two-pole and eight-pole module runs.
BENCHMARK (juceIirSwept)->ArgName ("sections")->Arg (1)->Arg (4);
BENCHMARK (juceStateVariableSwept);
BENCHMARK (telephoneModule)->ArgName ("sweeping")->Arg (0)->Arg (1);
BENCHMARK (juceTelephoneSwept);
BENCHMARK (exciterModule);
BENCHMARK (juceHighPassAndShaperSwept);
