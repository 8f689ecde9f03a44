/*
 * Times five dynamics modules (gate, sidechain, fade, de-esser and limiter) against the nearest
 * stock JUCE kernels, then chains all five. Each setUp function sets a module's frame and controls
 * through the shared sweep helpers, which read the global sweeping flag, then prepares the module.
 * So readSweeping must run before setUp. runModule or runBlocks then feeds consecutive blocks of
 * the shared loud/quiet tone and reports a real-time factor. The limiter is driven with end
 * positions and cycle lengths instead of a ChainBlock.
 */
#include "modules/DeesserModule.h"
#include "modules/FadeModule.h"
#include "modules/GateModule.h"
#include "modules/LimiterModule.h"
#include "ModuleBenchRun.h"
#include "modules/SidechainModule.h"

#include <benchmark/benchmark.h>

#include <array>

namespace
{
using namespace module_bench;

void setUpGate (GateModule& gate)
{
    // The thresholds sweep from -40 to -20 dB, between the source's loud level (0.9, about -1 dB)
    // and its quiet level (0.003, about -50 dB), so the gate opens and closes on every 50 ms
    // switch.
    sweepFrame (gate.frame);
    sweep (gate.threshold, -40.0f, -20.0f);
    sweep (gate.attack, 1.0f, 5.0f);
    sweep (gate.release, 20.0f, 100.0f);
    gate.prepare (spec);
}

void gateModule (benchmark::State& state)
{
    // This must come before setUpGate, because sweep reads the flag it sets. With argument 0,
    // every end equals its start.
    readSweeping (state);
    GateModule gate;
    setUpGate (gate);
    runModule (state, gate);
}

void juceNoiseGate (benchmark::State& state)
{
    // The JUCE kernels take no benchmark argument and never sweep. Their fixed settings sit inside
    // the module's swept ranges (-30 dB lies between -40 and -20).
    juce::dsp::NoiseGate<float> gate;
    gate.setThreshold (-30.0f);
    gate.setRatio (10.0f);
    gate.setAttack (1.0f);
    gate.setRelease (50.0f);
    runJuceKernel (state, gate);
}

void setUpSidechain (SidechainModule& sidechain)
{
    sweepFrame (sidechain.frame);
    sidechain.setFollow (1);
    sweep (sidechain.volume, 0.0f, -12.0f);
    sidechain.shape.set (2.0f);
    sidechain.prepare (spec);
}

void sidechainModule (benchmark::State& state)
{
    readSweeping (state);
    SidechainModule sidechain;
    setUpSidechain (sidechain);
    runModule (state, sidechain);
}

void setUpFade (FadeModule& fade)
{
    sweepFrame (fade.frame);
    sweep (fade.volume, -30.0f, 0.0f);
    fade.curve.set (2.0f);
    fade.prepare (spec);
}

void fadeModule (benchmark::State& state)
{
    readSweeping (state);
    FadeModule fade;
    setUpFade (fade);
    runModule (state, fade);
}

// The nearest stock kernel to the fade and sidechain modules: a gain that ramps.
void juceRampedGain (benchmark::State& state)
{
    juce::dsp::Gain<float> gain;
    gain.setRampDurationSeconds (0.05);
    runBlocks (state,
               [&] (juce::AudioBuffer<float>& buffer, int start)
               {
                   // The gain target follows the source's 2400-sample loud/quiet halves, judged at
                   // the block start. For example, start 1024 gives -12 dB and start 2560 gives 0
                   // dB. The 0.05 s ramp spans 2400 samples, about five blocks.
                   gain.setGainDecibels (start % 4800 < 2400 ? -12.0f : 0.0f);
                   juce::dsp::AudioBlock<float> block (buffer);
                   gain.process (juce::dsp::ProcessContextReplacing<float> (block));
               });
}

void setUpDeesser (DeesserModule& deesser)
{
    sweepFrame (deesser.frame);
    sweep (deesser.frequency, 3000.0f, 8000.0f);
    sweep (deesser.threshold, -40.0f, -20.0f);
    deesser.prepare (spec);
}

void deesserModule (benchmark::State& state)
{
    readSweeping (state);
    DeesserModule deesser;
    setUpDeesser (deesser);
    runModule (state, deesser);
}

void juceCompressor (benchmark::State& state)
{
    juce::dsp::Compressor<float> compressor;
    compressor.setThreshold (-30.0f);
    compressor.setRatio (4.0f);
    compressor.setAttack (0.1f);
    compressor.setRelease (10.0f);
    runJuceKernel (state, compressor);
}

// The de-esser's nearest JUCE equivalent: a Linkwitz-Riley split per channel and a compressor on the high band.
void juceCrossoverAndCompressor (benchmark::State& state)
{
    juce::dsp::LinkwitzRileyFilter<float> crossover;
    crossover.setCutoffFrequency (5000.0f);
    juce::dsp::Compressor<float> compressor;
    compressor.setThreshold (-30.0f);
    compressor.setRatio (4.0f);
    compressor.setAttack (0.1f);
    compressor.setRelease (10.0f);
    crossover.prepare (spec);
    compressor.prepare (spec);
    // The high-band buffer is allocated once, outside the timed loop.
    juce::AudioBuffer<float> high (2, blockSize);
    runBlocks (state,
               [&] (juce::AudioBuffer<float>& buffer, int)
               {
                   for (int c = 0; c < 2; ++c)
                   {
                       auto* io = buffer.getWritePointer (c);
                       auto* band = high.getWritePointer (c);
                       // Each sample's low band overwrites io in place and its high band goes to
                       // band. Only the high band is compressed and then added back, so the output
                       // is the low band plus the compressed high band.
                       for (int i = 0; i < blockSize; ++i)
                           crossover.processSample (c, io[i], io[i], band[i]);
                   }
                   juce::dsp::AudioBlock<float> block (high);
                   compressor.process (juce::dsp::ProcessContextReplacing<float> (block));
                   for (int c = 0; c < 2; ++c)
                       buffer.addFrom (c, 0, high, c, 0, blockSize);
               });
}

void setUpLimiter (LimiterModule& limiter)
{
    sweepFrame (limiter.frame);
    sweep (limiter.threshold, -12.0f, -3.0f);
    sweep (limiter.release, 10.0f, 50.0f);
    limiter.prepare (spec);
}

void limiterModule (benchmark::State& state)
{
    readSweeping (state);
    LimiterModule limiter;
    setUpLimiter (limiter);
    runBlocks (state,
               [&] (juce::AudioBuffer<float>& buffer, int start)
               {
                   // The same end position and cycle length are passed twice, matching how
                   // Positions gives the stutter and refresh pairs one set of values. For example,
                   // start 1024 gives end 1536.
                   const int end = start + blockSize;
                   limiter.processBlock (buffer, end, cycleLength, end, cycleLength);
               });
}

void juceLimiter (benchmark::State& state)
{
    juce::dsp::Limiter<float> limiter;
    limiter.setThreshold (-6.0f);
    limiter.setRelease (10.0f);
    runJuceKernel (state, limiter);
}

// The five modules in their chain order, each over the whole block as the chain driver runs them, then the limiter.
void allFiveModules (benchmark::State& state)
{
    readSweeping (state);
    GateModule gate;
    setUpGate (gate);
    SidechainModule sidechain;
    setUpSidechain (sidechain);
    FadeModule fade;
    setUpFade (fade);
    DeesserModule deesser;
    setUpDeesser (deesser);
    LimiterModule limiter;
    setUpLimiter (limiter);
    // A single Positions fills one ChainBlock per block, and all four per-sample modules use it in
    // turn on the same buffer.
    Positions positions;
    runBlocks (state,
               [&] (juce::AudioBuffer<float>& buffer, int start)
               {
                   // The block is built once and reused, so every module sees identical cycle
                   // positions, and each works on the previous module's output.
                   const auto block = positions.blockAt (buffer, start);
                   gate.processBlock (block);
                   sidechain.processBlock (block);
                   fade.processBlock (block);
                   deesser.processBlock (block);
                   const int end = start + blockSize;
                   limiter.processBlock (buffer, end, cycleLength, end, cycleLength);
               });
}
} // namespace

// Argument 0 holds every control at its start value and argument 1 sweeps it over the cycle. Each
// module row runs both.
BENCHMARK (gateModule)->ArgName ("sweeping")->Arg (0)->Arg (1);
BENCHMARK (juceNoiseGate);
BENCHMARK (sidechainModule)->ArgName ("sweeping")->Arg (0)->Arg (1);
BENCHMARK (fadeModule)->ArgName ("sweeping")->Arg (0)->Arg (1);
BENCHMARK (juceRampedGain);
BENCHMARK (deesserModule)->ArgName ("sweeping")->Arg (0)->Arg (1);
BENCHMARK (juceCompressor);
BENCHMARK (juceCrossoverAndCompressor);
BENCHMARK (limiterModule)->ArgName ("sweeping")->Arg (0)->Arg (1);
BENCHMARK (juceLimiter);
BENCHMARK (allFiveModules)->ArgName ("sweeping")->Arg (0)->Arg (1);
