#include "modules/BitcrusherModule.h"
#include "frame/ChainBlock.h"
#include "modules/DistortionModule.h"
#include "modules/LofiModule.h"
#include "modules/SaturationModule.h"

#include "ModuleBenchRun.h"

#include <benchmark/benchmark.h>

#include <array>

// The bit-depth, rate-reduction, distortion and saturation modules over 48 kHz stereo blocks of 512 samples, each with
// its nearest JUCE kernel where one exists. With argument 1 every control sweeps over a one-beat cycle.
namespace
{
constexpr double rate = module_bench::sampleRate;
constexpr int blockLength = module_bench::blockSize;
const juce::dsp::ProcessSpec stereo = module_bench::spec;

// Calls process (buffer, firstPosition) on consecutive blocks of the shared source.
template <typename Process> void timeBlocks (benchmark::State& state, Process&& process)
{
    module_bench::runBlocks (state, process);
}

// Sets a module's frame and one control pair: swept from `from` to `to` over the cycle, or held at `from`.
template <typename Module> void sweepModule (Module& module, SweptControl& control, float from, float to, bool swept)
{
    module.frame.follow.set (1.0f);
    module.frame.mix.setStart (100.0f);
    module.frame.mix.setEnd (swept ? 80.0f : 100.0f);
    module.frame.inputGain.setEnd (swept ? 4.0f : 0.0f);
    module.frame.outputGain.setEnd (swept ? -4.0f : 0.0f);
    control.setStart (from);
    control.setEnd (swept ? to : from);
}

// Runs the module's processBlock as the chain driver does.
template <typename Module> void timeModule (benchmark::State& state, Module& module)
{
    module.prepare (stereo);
    module_bench::runModule (state, module);
}

void bitcrusherModule (benchmark::State& state)
{
    BitcrusherModule crusher;
    sweepModule (crusher, crusher.bits, 12.0f, 3.0f, state.range (0) != 0);
    timeModule (state, crusher);
}

void lofiModule (benchmark::State& state)
{
    LofiModule lofi;
    sweepModule (lofi, lofi.degrade, 20.0f, 90.0f, state.range (0) != 0);
    timeModule (state, lofi);
}

// A drive module: drive swept from 20 to 90 %, its tone or warmth control from 30 to 80 %.
template <typename Module> void timeDriveModule (benchmark::State& state, Module& module, SweptControl& colour)
{
    const bool swept = state.range (0) != 0;
    sweepModule (module, module.drive, 20.0f, 90.0f, swept);
    colour.setStart (30.0f);
    colour.setEnd (swept ? 80.0f : 30.0f);
    timeModule (state, module);
}

void distortionModule (benchmark::State& state)
{
    DistortionModule distortion;
    timeDriveModule (state, distortion, distortion.tone);
}

using StereoIir = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;

// The distortion's work in JUCE kernels without oversampling: a high-pass, the same curve in a WaveShaper, a
// DC blocker, a bell and a low-pass, with fixed settings (JUCE's filters are not swept here).
void juceWaveShaperAndFilters (benchmark::State& state)
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    juce::dsp::ProcessorChain<StereoIir, juce::dsp::WaveShaper<float, float (*) (float)>, StereoIir, StereoIir,
                              StereoIir>
        chain;
    chain.get<0>().state = Coefficients::makeHighPass (rate, 160.0f, 1.2f);
    // The module's curve as a JUCE developer would write it, with the library's functions.
    chain.get<1>().functionToUse = [] (float x)
    {
        const float a = 3.0f * x, a2 = a * a, a3 = a2 * a;
        return std::tan (0.1f * std::tanh (a3) + 0.5f * std::tanh (a2)) + std::atan (a) - 0.01f * std::atan (a3 * a3);
    };
    chain.get<2>().state = Coefficients::makeHighPass (rate, 5.0f, 0.7071f);
    chain.get<3>().state = Coefficients::makePeakFilter (rate, 1100.0f, 2.0f, 0.63f);
    chain.get<4>().state = Coefficients::makeLowPass (rate, 10400.0f, 0.5f);
    chain.prepare (stereo);
    timeBlocks (state,
                [&] (juce::AudioBuffer<float>& buffer, int)
                {
                    juce::dsp::AudioBlock<float> block (buffer);
                    chain.process (juce::dsp::ProcessContextReplacing<float> (block));
                });
}

void saturationModule (benchmark::State& state)
{
    SaturationModule saturation;
    timeDriveModule (state, saturation, saturation.warmth);
}

// The saturation's nearest JUCE kernel: four-times oversampling (two half-band stages, argument 0 polyphase IIR,
// 1 equiripple FIR) around a WaveShaper with JUCE's fast tanh.
void juceOversampledWaveShaper (benchmark::State& state)
{
    using Oversampling = juce::dsp::Oversampling<float>;
    Oversampling oversampling (2, 2,
                               state.range (0) != 0 ? Oversampling::filterHalfBandFIREquiripple
                                                    : Oversampling::filterHalfBandPolyphaseIIR);
    oversampling.initProcessing (blockLength);
    juce::dsp::WaveShaper<float, float (*) (float)> shaper{
        [] (float x) { return juce::dsp::FastMathApproximations::tanh (2.0f * x); }};
    timeBlocks (state,
                [&] (juce::AudioBuffer<float>& buffer, int)
                {
                    juce::dsp::AudioBlock<float> block (buffer);
                    auto up = oversampling.processSamplesUp (block);
                    shaper.process (juce::dsp::ProcessContextReplacing<float> (up));
                    oversampling.processSamplesDown (block);
                });
}

// The bare stock shaper: tanh in a WaveShaper, nothing else.
void juceTanhWaveShaper (benchmark::State& state)
{
    juce::dsp::WaveShaper<float, float (*) (float)> shaper{[] (float x) { return std::tanh (x); }};
    shaper.prepare (stereo);
    timeBlocks (state,
                [&] (juce::AudioBuffer<float>& buffer, int)
                {
                    juce::dsp::AudioBlock<float> block (buffer);
                    shaper.process (juce::dsp::ProcessContextReplacing<float> (block));
                });
}
} // namespace

BENCHMARK (bitcrusherModule)->ArgName ("sweeping")->Arg (0)->Arg (1);
BENCHMARK (lofiModule)->ArgName ("sweeping")->Arg (0)->Arg (1);
BENCHMARK (distortionModule)->ArgName ("sweeping")->Arg (0)->Arg (1);
BENCHMARK (juceWaveShaperAndFilters);
BENCHMARK (saturationModule)->ArgName ("sweeping")->Arg (0)->Arg (1);
BENCHMARK (juceOversampledWaveShaper)->ArgName ("fir")->Arg (0)->Arg (1);
BENCHMARK (juceTanhWaveShaper);
