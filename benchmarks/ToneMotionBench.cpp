/*
 * Times the tremolo, vibrato, tape and vinyl modules against stock JUCE kernels. Each module run
 * sets its frame through sweepCommon and its own controls through sweepPair, is prepared with
 * stereoSpec, and is then passed to runModule through timeModule. The JUCE runs give runBlocks a
 * per-block lambda through timeBlocks. No benchmark here takes an argument, so each one is
 * registered once.
 */
#include "frame/ChainBlock.h"
#include "modules/TapesimModule.h"
#include "modules/TremoloModule.h"
#include "modules/VibratoModule.h"
#include "modules/VinylModule.h"

#include "ModuleBenchRun.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

// The tremolo, vibrato, tape and vinyl modules beside the JUCE kernels nearest to each: 48 kHz stereo, 512-sample
// blocks, every control sweeping over a one-beat slice.
namespace
{
constexpr double rate = module_bench::sampleRate;
constexpr int blockFrames = module_bench::blockSize;
const juce::dsp::ProcessSpec stereoSpec = module_bench::spec;

// Feeds consecutive blocks of the shared source to `process (buffer, sliceStart)`.
template <typename Process> void timeBlocks (benchmark::State& state, Process&& process)
{
    module_bench::runBlocks (state, process);
}

// Runs a module's processBlock as the chain driver does, positions counting through the slice.
template <typename Module> void timeModule (benchmark::State& state, Module& module)
{
    module_bench::runModule (state, module);
}

// Both ends are always set to the given values, with no sweeping argument involved.
void sweepPair (SweptControl& control, float from, float to)
{
    control.setStart (from);
    control.setEnd (to);
}

void sweepCommon (FxModuleFrame& frame)
{
    frame.follow.set (0.0f);
    // Mix falls from 100 to 60, input gain rises from -3 to 3 and output gain falls from 2 to -4.
    sweepPair (frame.mix, 100.0f, 60.0f);
    sweepPair (frame.inputGain, -3.0f, 3.0f);
    sweepPair (frame.outputGain, 2.0f, -4.0f);
}

void tremoloModule (benchmark::State& state)
{
    TremoloModule tremolo;
    sweepCommon (tremolo.frame);
    sweepPair (tremolo.speed, 2.0f, 16.0f);
    sweepPair (tremolo.depth, 100.0f, 40.0f);
    tremolo.prepare (stereoSpec);
    timeModule (state, tremolo);
}

// The tremolo's nearest stock kernel: a gain ramping between two levels.
void juceGainRamp (benchmark::State& state)
{
    juce::dsp::Gain<float> gain;
    // At 48 kHz, 0.01 s is a 480-sample ramp toward each new target.
    gain.setRampDurationSeconds (0.01);
    gain.prepare (stereoSpec);
    timeBlocks (state,
                [&] (juce::AudioBuffer<float>& buffer, int start)
                {
                    // The target is chosen once per block, switching every 3072 samples (six
                    // 512-sample blocks). Positions 0 to 3071 give 1.0 and 3072 to 6143 give 0.2;
                    // for example, start 3584 gives 0.2.
                    gain.setGainLinear (start % 6144 < 3072 ? 1.0f : 0.2f);
                    juce::dsp::AudioBlock<float> block (buffer);
                    gain.process (juce::dsp::ProcessContextReplacing<float> (block));
                });
}

void vibratoModule (benchmark::State& state)
{
    VibratoModule vibrato;
    sweepCommon (vibrato.frame);
    sweepPair (vibrato.rate, 1.0f, 8.0f);
    sweepPair (vibrato.depth, 30.0f, 100.0f);
    vibrato.prepare (stereoSpec);
    timeModule (state, vibrato);
}

// A sine-modulated delay line with linear interpolation, one read per channel and sample; each channel then runs
// `sections` second-order IIR sections (seven: the tape module's nearest stock kernel).
void runModulatedDelay (benchmark::State& state, float depthSamples, float lfoHz, int sections)
{
    // 2048 samples covers the longest delay used here, which is 1 + 1200 = 1201 samples.
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> line (2048);
    line.prepare (stereoSpec);
    // A single peak design (3600 Hz, Q 0.7, gain 1.1) is shared by every filter in the cascade.
    const auto coefficients = juce::dsp::IIR::Coefficients<float>::makePeakFilter (rate, 3600.0, 0.7f, 1.1f);
    // With zero sections the cascade is empty, and the output is the bare delay line.
    std::vector<std::array<juce::dsp::IIR::Filter<float>, 2>> cascade ((size_t)sections);
    for (auto& pair : cascade)
        for (auto& filter : pair)
        {
            filter.coefficients = coefficients;
            // Each filter handles just one channel, so it is prepared as mono.
            filter.prepare ({rate, (juce::uint32)blockFrames, 1});
        }
    // The phase is captured by reference and the block position is ignored, so the sine runs on
    // across blocks.
    float phase = 0.0f;
    timeBlocks (state,
                [&] (juce::AudioBuffer<float>& buffer, int)
                {
                    auto* const* io = buffer.getArrayOfWritePointers();
                    for (int i = 0; i < blockFrames; ++i)
                    {
                        // At 4 Hz the step is about 0.000524 rad per sample. A single subtraction
                        // keeps the phase within one turn.
                        phase += lfoHz * juce::MathConstants<float>::twoPi / (float)rate;
                        if (phase > juce::MathConstants<float>::twoPi)
                            phase -= juce::MathConstants<float>::twoPi;
                        // The delay swings between 1 sample (sin = -1) and 1 + depthSamples (sin =
                        // 1). For example, sin = 0 gives 1 + depthSamples / 2.
                        const float delay = 1.0f + depthSamples * 0.5f * (1.0f + std::sin (phase));
                        for (int c = 0; c < 2; ++c)
                        {
                            line.pushSample (c, io[c][i]);
                            float y = line.popSample (c, delay);
                            for (auto& pair : cascade)
                                y = pair[(size_t)c].processSample (y);
                            io[c][i] = y;
                        }
                    }
                });
}

// Vibrato: a 1200-sample (25 ms) swing at 4 Hz with no filters.
void juceDelayLineVibrato (benchmark::State& state) { runModulatedDelay (state, 1200.0f, 4.0f, 0); }

void tapesimModule (benchmark::State& state)
{
    TapesimModule tape;
    sweepCommon (tape.frame);
    sweepPair (tape.wow, 10.0f, 90.0f);
    sweepPair (tape.flutter, 80.0f, 20.0f);
    tape.prepare (stereoSpec);
    timeModule (state, tape);
}

// Tape: a 120-sample (2.5 ms) swing at 0.5 Hz, followed by seven peak sections per channel.
void juceDelayLineAndIirCascade (benchmark::State& state) { runModulatedDelay (state, 120.0f, 0.5f, 7); }

void vinylModule (benchmark::State& state)
{
    VinylModule vinyl;
    sweepCommon (vinyl.frame);
    sweepPair (vinyl.age, 20.0f, 100.0f);
    vinyl.prepare (stereoSpec);
    timeModule (state, vinyl);
}

// The vinyl module's nearest stock kernel: white noise through a JUCE IIR low-pass, added to each channel.
void juceNoiseThroughIir (benchmark::State& state)
{
    // The duplicator's single state holds the coefficients for both channels; the low-pass design
    // is copied into it.
    juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>> hiss;
    *hiss.state = *juce::dsp::IIR::Coefficients<float>::makeLowPass (rate, 8000.0, 0.707f);
    hiss.prepare (stereoSpec);
    // The fixed seed makes every run draw the same noise sequence.
    juce::Random random (42);
    // The noise is built in its own buffer so that it is added to the source rather than replacing
    // it.
    juce::AudioBuffer<float> noise (2, blockFrames);
    timeBlocks (state,
                [&] (juce::AudioBuffer<float>& buffer, int)
                {
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < blockFrames; ++i)
                            noise.setSample (c, i, 0.04f * (2.0f * random.nextFloat() - 1.0f));
                    juce::dsp::AudioBlock<float> block (noise);
                    hiss.process (juce::dsp::ProcessContextReplacing<float> (block));
                    // The filtered noise is summed onto each matching channel of the source block.
                    for (int c = 0; c < 2; ++c)
                        buffer.addFrom (c, 0, noise, c, 0, blockFrames);
                });
}
} // namespace

BENCHMARK (tremoloModule);
BENCHMARK (juceGainRamp);
BENCHMARK (vibratoModule);
BENCHMARK (juceDelayLineVibrato);
BENCHMARK (tapesimModule);
BENCHMARK (juceDelayLineAndIirCascade);
BENCHMARK (vinylModule);
BENCHMARK (juceNoiseThroughIir);
