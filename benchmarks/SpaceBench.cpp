#include "frame/ChainBlock.h"
#include "modules/DelayModule.h"
#include "modules/SpreadModule.h"

#include "ModuleBenchRun.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

// The delay and spread modules beside the JUCE kernels nearest to each: 48 kHz stereo, 512-sample blocks, every
// control sweeping over a one-beat slice (argument 1) or holding its start (argument 0).
namespace
{
constexpr double rate = module_bench::sampleRate;
constexpr int blockFrames = module_bench::blockSize;
constexpr int cycleLength = module_bench::cycleLength;

void delayModule (benchmark::State& state, bool pingPong)
{
    module_bench::readSweeping (state);
    DelayModule delay;
    module_bench::sweepFrame (delay.frame);
    // 240..520 ms at 120 BPM crosses four note divisions, so the delay glides between them.
    module_bench::sweep (delay.time, 240.0f, 520.0f);
    module_bench::sweep (delay.feedback, 0.7f, 0.3f);
    delay.pingPong.set (pingPong ? 1.0f : 0.0f);
    delay.prepare (module_bench::spec);
    module_bench::runModule (state, delay);
}

void delayModuleStraight (benchmark::State& state) { delayModule (state, false); }
void delayModulePingPong (benchmark::State& state) { delayModule (state, true); }

// JUCE's third-order Lagrange delay line in the same feedback loop: a delay gliding to a target that steps as the
// module's snapped time does, a one-pole low-pass and tanh in the loop, then the dry/wet mix.
void juceDelayLine (benchmark::State& state)
{
    module_bench::readSweeping (state);
    const int longest = (int)(4.0 * rate) - 1;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd> line;
    line.prepare (module_bench::spec);
    line.setMaximumDelayInSamples (longest + 2); // the interpolator reads two samples beyond the delay
    const float glide = std::exp (-1.0f / ((float)rate * 0.015f));
    const float lowpassCoefficient = std::exp (-43982.297f / (float)rate);
    std::array<float, 2> lowpass{};
    float delay = 12000.0f;
    module_bench::runBlocks (state,
                             [&] (juce::AudioBuffer<float>& buffer, int start)
                             {
                                 auto* const* io = buffer.getArrayOfWritePointers();
                                 for (int i = 0; i < blockFrames; ++i)
                                 {
                                     const float t = module_bench::sweeping ? (float)(start + i) / cycleLength : 0.0f;
                                     const float target = t < 0.5f ? 12000.0f : 18000.0f;
                                     delay = target + (delay - target) * glide;
                                     const float fb = 0.7f - 0.4f * t;
                                     const float mix = 1.0f - 0.3f * t;
                                     for (int c = 0; c < 2; ++c)
                                     {
                                         const float x = io[c][i];
                                         const float e = line.popSample (c, delay);
                                         float& lp = lowpass[(size_t)c];
                                         lp = e + (lp - e) * lowpassCoefficient;
                                         line.pushSample (c, std::tanh (0.7f * (lp * fb + x)));
                                         io[c][i] = x + mix * (e - x);
                                     }
                                 }
                             });
}

void spreadModule (benchmark::State& state)
{
    module_bench::readSweeping (state);
    SpreadModule spread;
    module_bench::sweepFrame (spread.frame);
    module_bench::sweep (spread.width, 30.0f, 100.0f);
    spread.prepare (module_bench::spec);
    module_bench::runModule (state, spread);
}

// The same mid/side widening from JUCE parts: the right channel through a linear delay line (up to 12 ms), the
// side through a Linkwitz-Riley high-pass at 120 Hz, and the side gain.
void juceMidSideWidener (benchmark::State& state)
{
    module_bench::readSweeping (state);
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> line ((int)(0.04 * rate) + 4);
    line.prepare ({rate, (juce::uint32)blockFrames, 1});
    juce::dsp::LinkwitzRileyFilter<float> sideFilter;
    sideFilter.setType (juce::dsp::LinkwitzRileyFilterType::highpass);
    sideFilter.setCutoffFrequency (120.0f);
    sideFilter.prepare ({rate, (juce::uint32)blockFrames, 1});
    module_bench::runBlocks (state,
                             [&] (juce::AudioBuffer<float>& buffer, int start)
                             {
                                 float* left = buffer.getWritePointer (0);
                                 float* right = buffer.getWritePointer (1);
                                 for (int i = 0; i < blockFrames; ++i)
                                 {
                                     const float t = module_bench::sweeping ? (float)(start + i) / cycleLength : 0.0f;
                                     const float width = 30.0f + 70.0f * t;
                                     line.pushSample (0, right[i]);
                                     const float delayed = line.popSample (
                                         0, width > 50.0f ? (width - 50.0f) / 50.0f * 0.012f * (float)rate : 0.0f);
                                     const float side = sideFilter.processSample (0, 0.5f * (left[i] - delayed));
                                     const float mid = 0.5f * (left[i] + delayed);
                                     const float gain = 1.0f + width * 0.01f;
                                     left[i] = mid + gain * side;
                                     right[i] = mid - gain * side;
                                 }
                             });
}
} // namespace

BENCHMARK (delayModuleStraight)->ArgName ("sweeping")->Arg (0)->Arg (1);
BENCHMARK (delayModulePingPong)->ArgName ("sweeping")->Arg (0)->Arg (1);
BENCHMARK (juceDelayLine)->ArgName ("sweeping")->Arg (0)->Arg (1);
BENCHMARK (spreadModule)->ArgName ("sweeping")->Arg (0)->Arg (1);
BENCHMARK (juceMidSideWidener)->ArgName ("sweeping")->Arg (0)->Arg (1);
