#include "modules/ChorusModule.h"
#include "modules/FlangerModule.h"
#include "modules/PhaserModule.h"

#include "ModuleBenchRun.h"

#include <benchmark/benchmark.h>

// The chorus, flanger and phaser modules beside JUCE's chorus and phaser: 48 kHz stereo, 512-sample blocks, every
// control sweeping over a one-beat slice (the JUCE kernels' rate and depth move once a block over the same slice).
namespace
{
using namespace module_bench;

// Position 0..1 of a block starting at `start` within the slice.
float slicePosition (int start) { return (float)(start % cycleLength) / (float)cycleLength; }

float between (float from, float to, int start)
{
    return from + (to - from) * (sweeping ? slicePosition (start) : 0.0f);
}

void chorusModule (benchmark::State& state)
{
    readSweeping (state);
    ChorusModule chorus;
    sweepFrame (chorus.frame);
    sweep (chorus.depth, 30.0f, 100.0f);
    sweep (chorus.rate, 0.5f, 6.0f);
    chorus.prepare (spec);
    runModule (state, chorus);
}

// JUCE's chorus with the chorus module's centre delay and swing; `feedback` makes it a flanger.
void runJuceChorus (benchmark::State& state, float centreMs, float feedback, float rateFrom, float rateTo)
{
    readSweeping (state);
    juce::dsp::Chorus<float> chorus;
    chorus.prepare (spec);
    chorus.setCentreDelay (centreMs);
    chorus.setFeedback (feedback);
    chorus.setMix (0.7f);
    runBlocks (state,
               [&] (juce::AudioBuffer<float>& buffer, int start)
               {
                   chorus.setRate (between (rateFrom, rateTo, start));
                   chorus.setDepth (between (0.3f, 1.0f, start));
                   juce::dsp::AudioBlock<float> block (buffer);
                   chorus.process (juce::dsp::ProcessContextReplacing<float> (block));
               });
}

void juceChorus (benchmark::State& state) { runJuceChorus (state, 15.0f, 0.0f, 0.5f, 6.0f); }

void flangerModule (benchmark::State& state)
{
    readSweeping (state);
    FlangerModule flanger;
    sweepFrame (flanger.frame);
    sweep (flanger.depth, 30.0f, 100.0f);
    sweep (flanger.rate, 0.5f, 12.0f);
    sweep (flanger.feedback, 0.2f, 0.8f);
    flanger.prepare (spec);
    runModule (state, flanger);
}

void juceChorusAsFlanger (benchmark::State& state) { runJuceChorus (state, 5.0f, 0.5f, 0.5f, 12.0f); }

void phaserModule (benchmark::State& state)
{
    readSweeping (state);
    PhaserModule phaser;
    sweepFrame (phaser.frame);
    sweep (phaser.depth, 30.0f, 100.0f);
    sweep (phaser.rate, 0.5f, 6.0f);
    phaser.setOrder ((float)state.range (1));
    phaser.prepare (spec);
    runModule (state, phaser);
}

// JUCE's phaser has six stages, its sweep updated every fourth sample.
void jucePhaser (benchmark::State& state)
{
    readSweeping (state);
    juce::dsp::Phaser<float> phaser;
    phaser.prepare (spec);
    phaser.setCentreFrequency (800.0f);
    phaser.setFeedback (0.6f);
    phaser.setMix (0.7f);
    runBlocks (state,
               [&] (juce::AudioBuffer<float>& buffer, int start)
               {
                   phaser.setRate (between (0.5f, 6.0f, start));
                   phaser.setDepth (between (0.3f, 1.0f, start));
                   juce::dsp::AudioBlock<float> block (buffer);
                   phaser.process (juce::dsp::ProcessContextReplacing<float> (block));
               });
}
} // namespace

BENCHMARK (chorusModule)->Arg (1);
BENCHMARK (juceChorus)->Arg (1);
BENCHMARK (flangerModule)->Arg (1);
BENCHMARK (juceChorusAsFlanger)->Arg (1);
BENCHMARK (phaserModule)->Args ({1, 6})->Args ({1, 2});
BENCHMARK (jucePhaser)->Arg (1);
