/*
 * Times the reverb and compressor modules against JUCE's Reverb and Compressor. Each module run
 * reads the sweeping argument, sets up the frame and its controls, prepares with the shared spec
 * and then goes to runModule. The JUCE runs only set fixed parameters before runJuceKernel, take
 * no argument and never sweep.
 */
#include "modules/CompressorModule.h"
#include "modules/ReverbModule.h"

#include "ModuleBenchRun.h"

#include <benchmark/benchmark.h>

// The reverb and the compressor beside their nearest JUCE kernels: 48 kHz stereo, 512-sample blocks, the swept
// controls moving over a one-beat cycle (argument 1) or holding their start (argument 0).
namespace
{
using namespace module_bench;

void reverbModule (benchmark::State& state)
{
    readSweeping (state);
    ReverbModule reverb;
    sweepFrame (reverb.frame);
    // Only start values are set for these three controls, whereas the compressor below sweeps its
    // controls to explicit ends.
    reverb.tail.setStart (4.0f);
    reverb.preDelay.setStart (20.0f);
    reverb.diffusion.setStart (70.0f);
    reverb.prepare (spec);
    runModule (state, reverb);
}

void juceReverb (benchmark::State& state)
{
    juce::dsp::Reverb reverb;
    juce::dsp::Reverb::Parameters parameters;
    parameters.roomSize = 0.8f;
    parameters.damping = 0.4f;
    parameters.wetLevel = 0.5f;
    parameters.dryLevel = 0.5f;
    reverb.setParameters (parameters);
    runJuceKernel (state, reverb);
}

void compressorModule (benchmark::State& state)
{
    readSweeping (state);
    CompressorModule compressor;
    sweepFrame (compressor.frame);
    sweep (compressor.threshold, -30.0f, -10.0f);
    sweep (compressor.ratio, 4.0f, 12.0f);
    sweep (compressor.attack, 1.0f, 20.0f);
    sweep (compressor.release, 100.0f, 400.0f);
    compressor.prepare (spec);
    runModule (state, compressor);
}

void juceCompressorKernel (benchmark::State& state)
{
    juce::dsp::Compressor<float> compressor;
    // These are the compressor module's sweep start values (-30 dB, ratio 4, 1 ms, 100 ms), so
    // they line up with its held run.
    compressor.setThreshold (-30.0f);
    compressor.setRatio (4.0f);
    compressor.setAttack (1.0f);
    compressor.setRelease (100.0f);
    runJuceKernel (state, compressor);
}
} // namespace

// Each module run is registered twice, as sweeping/0 and sweeping/1.
BENCHMARK (reverbModule)->ArgName ("sweeping")->Arg (0)->Arg (1);
BENCHMARK (juceReverb);
BENCHMARK (compressorModule)->ArgName ("sweeping")->Arg (0)->Arg (1);
BENCHMARK (juceCompressorKernel);
