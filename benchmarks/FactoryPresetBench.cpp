#include "FactoryPresetCosts.h"

#include "FactoryPresets.h"
#include "PluginProcessor.h"
#include "PresetManager.h"
#include "ProcessorHarness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iomanip>
#include <map>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int stutterAlone = -1; // the default state: every module inactive

struct PresetCost
{
    double microsecondsPerBlock = 0.0;
    double aloneMicrosecondsPerBlock = 0.0; // the stutter engine alone, measured right after the preset
    int activeModules = 0;

    double units() const { return microsecondsPerBlock / aloneMicrosecondsPerBlock; }
};

// The latest measurement of each preset in this run, by table row.
std::map<int, PresetCost> measuredCosts;

juce::String presetName (int index) { return juce::String::fromUTF8 (getFactoryPresetTable()[index].name); }

/** The value below which `fraction` of the sorted values lie (nearest rank). */
double percentile (const std::vector<double>& sorted, double fraction)
{
    const auto rank = (size_t)std::ceil (fraction * (double)sorted.size());
    return sorted[std::clamp<size_t> (rank, 1, sorted.size()) - 1];
}

/** A processor playing at 120 BPM: 48 kHz stereo noise in 512-sample blocks through processBlock, the play head
    moving on. Each block starts from the same noise; the copy is part of the cost. */
class PlayingProcessor
{
public:
    /** Loads the factory preset as the preset bar loads it (or keeps the defaults, every module inactive, for
        stutterAlone), prepares and plays the first blocks, whose one-off work stays out of the figures. */
    explicit PlayingProcessor (int presetIndex)
    {
        if (presetIndex != stutterAlone)
            PresetManager (processor).loadFactoryPreset (presetIndex);
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (sampleRate, blockSize);
        for (int i = 0; i < 8; ++i)
            playBlock();
    }

    void playBlock()
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, noise, c, 0, blockSize);
        processor.processBlock (buffer, midi);
        playHead.timeInSamples += blockSize;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    int countActiveModules() const
    {
        int count = 0;
        for (int id = 0; id < numFxModules; ++id)
            count += processor.stutterEngine.isModuleActive (static_cast<FxModuleId> (id)) ? 1 : 0;
        return count;
    }

private:
    TestPlayHead playHead;
    BNKelvaneAudioProcessor processor;
    juce::Random random{1};
    juce::AudioBuffer<float> noise =
        ProcessorHarness::makeSignal (2, blockSize, [this] (int, int) { return random.nextFloat() * 0.5f - 0.25f; });
    juce::AudioBuffer<float> buffer{2, blockSize};
    juce::MidiBuffer midi;
};

// Processor time, as the benchmark reports it: on a busy machine the wall clock also counts other programs.
double microsecondsSince (std::clock_t start) { return 1.0e6 * (double)(std::clock() - start) / CLOCKS_PER_SEC; }

// Times the preset, then the stutter engine alone right after it, so that both see the same load on the machine.
void presetBlock (benchmark::State& state, int index)
{
    PlayingProcessor preset (index);
    PlayingProcessor alone (stutterAlone);

    const auto presetStart = std::clock();
    for (auto _ : state)
        preset.playBlock();
    const auto blocks = std::max<benchmark::IterationCount> (1, state.iterations());
    const auto presetMicroseconds = microsecondsSince (presetStart);

    const auto aloneBlocks = std::max<benchmark::IterationCount> (blocks, 1024); // cheap: a longer, steadier figure
    const auto aloneStart = std::clock();
    for (benchmark::IterationCount i = 0; i < aloneBlocks; ++i)
        alone.playBlock();
    const auto aloneMicroseconds = microsecondsSince (aloneStart);

    const PresetCost cost{presetMicroseconds / (double)blocks, aloneMicroseconds / (double)aloneBlocks,
                          preset.countActiveModules()};
    measuredCosts[index] = cost;
    state.counters["modules"] = cost.activeModules;
    state.counters["alone_us"] = cost.aloneMicrosecondsPerBlock;
    state.counters["cost"] = cost.units();
}
} // namespace

void registerFactoryPresetBenchmarks (double secondsPerPreset)
{
    const auto blocks = std::max<benchmark::IterationCount> (
        1, (benchmark::IterationCount) (secondsPerPreset * sampleRate / blockSize));
    for (int index = 0; index < numFactoryPresets; ++index)
        benchmark::RegisterBenchmark (("presetCost/" + presetName (index)).toRawUTF8(), presetBlock, index)
            ->Iterations (blocks)
            ->Unit (benchmark::kMicrosecond);
}

void printFactoryPresetCosts (std::ostream& out)
{
    std::vector<std::pair<int, PresetCost>> presets (measuredCosts.begin(), measuredCosts.end());
    if (presets.empty())
        return;

    std::sort (presets.begin(), presets.end(),
               [] (const auto& a, const auto& b) { return a.second.units() > b.second.units(); });

    std::vector<double> units, microseconds, aloneMicroseconds;
    for (const auto& [index, cost] : presets)
    {
        units.push_back (cost.units());
        microseconds.push_back (cost.microsecondsPerBlock);
        aloneMicroseconds.push_back (cost.aloneMicrosecondsPerBlock);
    }
    for (auto* values : {&units, &microseconds, &aloneMicroseconds})
        std::sort (values->begin(), values->end());

    const auto header = [&out]
    {
        out << "rank  index  " << std::left << std::setw (36) << "preset" << std::right << std::setw (8) << "modules"
            << std::setw (12) << "us/block" << std::setw (9) << "units"
            << "\n";
    };
    const auto row = [&] (size_t rank)
    {
        const auto& [index, cost] = presets[rank];
        out << std::setw (4) << rank + 1 << std::setw (7) << index << "  " << std::left << std::setw (36)
            << presetName (index).toStdString() << std::right << std::setw (8) << cost.activeModules << std::setw (12)
            << std::fixed << std::setprecision (1) << cost.microsecondsPerBlock << std::setw (9)
            << std::setprecision (2) << cost.units() << "\n";
    };

    out << "\nFactory presets through processBlock, 48 kHz stereo noise, 512-sample blocks, 120 BPM playing.\n"
        << "units: multiples of the stutter engine alone (every module inactive), timed right after each preset;\n"
        << "it took " << std::fixed << std::setprecision (1) << percentile (aloneMicroseconds, 0.5)
        << " us/block (median) in this run.\n";
    header();
    for (size_t rank = 0; rank < presets.size(); ++rank)
        row (rank);

    out << "\n"
        << presets.size() << " presets: median " << std::setprecision (2) << percentile (units, 0.5) << " units ("
        << std::setprecision (1) << percentile (microseconds, 0.5) << " us/block), 90th percentile "
        << std::setprecision (2) << percentile (units, 0.9) << " units (" << std::setprecision (1)
        << percentile (microseconds, 0.9) << " us/block)\nworst five:\n";
    header();
    for (size_t rank = 0; rank < std::min<size_t> (5, presets.size()); ++rank)
        row (rank);
}
