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
    int activeModules = 0;
};

// The latest measurement of each preset (by table row) and of the stutter engine alone, in this run.
std::map<int, PresetCost> measuredCosts;

juce::String presetName (int index) { return juce::String::fromUTF8 (getFactoryPresetTable()[index].name); }

/** The value below which `fraction` of the sorted values lie (nearest rank). */
double percentile (const std::vector<double>& sorted, double fraction)
{
    const auto rank = (size_t)std::ceil (fraction * (double)sorted.size());
    return sorted[std::clamp<size_t> (rank, 1, sorted.size()) - 1];
}

int countActiveModules (const StutterEngine& engine)
{
    int count = 0;
    for (int id = 0; id < numFxModules; ++id)
        count += engine.isModuleActive (static_cast<FxModuleId> (id)) ? 1 : 0;
    return count;
}

// One preset loaded as the preset bar loads it, then played at 120 BPM: 48 kHz stereo noise in 512-sample blocks
// through processBlock, the play head moving on. Each block starts from the same noise; the copy is in the figure.
void presetBlock (benchmark::State& state, int index)
{
    BNKelvaneAudioProcessor processor;
    if (index != stutterAlone)
        PresetManager (processor).loadFactoryPreset (index);
    TestPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::Random random (1);
    const auto noise =
        ProcessorHarness::makeSignal (2, blockSize, [&random] (int, int) { return random.nextFloat() * 0.5f - 0.25f; });
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    const auto playBlock = [&]
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, noise, c, 0, blockSize);
        processor.processBlock (buffer, midi);
        playHead.timeInSamples += blockSize;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    };

    for (int i = 0; i < 8; ++i) // first-block work (fades in, buffers touched) stays out of the figure
        playBlock();

    // Processor time, as the benchmark reports it: on a busy machine the wall clock also counts other programs.
    const auto start = std::clock();
    for (auto _ : state)
        playBlock();
    const auto elapsedMicroseconds = 1.0e6 * (double)(std::clock() - start) / CLOCKS_PER_SEC;

    PresetCost cost{elapsedMicroseconds / (double)std::max<benchmark::IterationCount> (1, state.iterations()),
                    countActiveModules (processor.stutterEngine)};
    measuredCosts[index] = cost;
    state.counters["modules"] = cost.activeModules;
    if (const auto alone = measuredCosts.find (stutterAlone); alone != measuredCosts.end() && index != stutterAlone)
        state.counters["cost"] = cost.microsecondsPerBlock / alone->second.microsecondsPerBlock;
}
} // namespace

void registerFactoryPresetBenchmarks (double secondsPerPreset)
{
    const auto blocksFor = [] (double seconds)
    { return std::max<benchmark::IterationCount> (1, (benchmark::IterationCount) (seconds * sampleRate / blockSize)); };
    const auto add = [] (int index, benchmark::IterationCount blocks)
    {
        const auto name = "presetCost/" + (index == stutterAlone ? juce::String ("stutterAlone") : presetName (index));
        benchmark::RegisterBenchmark (name.toRawUTF8(), presetBlock, index)
            ->Iterations (blocks)
            ->Unit (benchmark::kMicrosecond);
    };

    // First, so that each preset's cost counter has its yardstick; it is cheap, so it plays thirty times as long to
    // steady the unit on a busy machine.
    add (stutterAlone, blocksFor (30.0 * secondsPerPreset));
    for (int index = 0; index < numFactoryPresets; ++index)
        add (index, blocksFor (secondsPerPreset));
}

void printFactoryPresetCosts (std::ostream& out)
{
    const auto alone = measuredCosts.find (stutterAlone);
    std::vector<std::pair<int, PresetCost>> presets;
    for (const auto& entry : measuredCosts)
        if (entry.first != stutterAlone)
            presets.push_back (entry);
    if (presets.empty())
        return;

    std::sort (presets.begin(), presets.end(),
               [] (const auto& a, const auto& b)
               { return a.second.microsecondsPerBlock > b.second.microsecondsPerBlock; });

    // Without the yardstick in this run, costs stay in microseconds and the unit column shows 0.
    const double unit = alone != measuredCosts.end() ? alone->second.microsecondsPerBlock : 0.0;
    const auto units = [unit] (double micros) { return unit > 0.0 ? micros / unit : 0.0; };

    const auto row = [&] (int rank, int index, const PresetCost& cost)
    {
        out << std::setw (4) << rank << std::setw (7) << index << "  " << std::left << std::setw (36)
            << presetName (index).toStdString() << std::right << std::setw (8) << cost.activeModules << std::setw (12)
            << std::fixed << std::setprecision (1) << cost.microsecondsPerBlock << std::setw (9)
            << std::setprecision (2) << units (cost.microsecondsPerBlock) << "\n";
    };
    const auto header = [&out]
    {
        out << "rank  index  " << std::left << std::setw (36) << "preset" << std::right << std::setw (8) << "modules"
            << std::setw (12) << "us/block" << std::setw (9) << "units"
            << "\n";
    };

    out << "\nFactory presets through processBlock, 48 kHz stereo noise, 512-sample blocks, 120 BPM playing;\n"
        << "units: multiples of the stutter engine alone (every module inactive)";
    if (unit > 0.0)
        out << ", " << std::fixed << std::setprecision (1) << unit << " us/block in this run";
    out << "\n";
    header();
    for (size_t i = 0; i < presets.size(); ++i)
        row ((int)i + 1, presets[i].first, presets[i].second);

    std::vector<double> sorted;
    for (const auto& preset : presets)
        sorted.push_back (preset.second.microsecondsPerBlock);
    std::sort (sorted.begin(), sorted.end());

    out << "\n"
        << presets.size() << " presets: median " << std::setprecision (1) << percentile (sorted, 0.5) << " us/block ("
        << std::setprecision (2) << units (percentile (sorted, 0.5)) << " units), 90th percentile "
        << std::setprecision (1) << percentile (sorted, 0.9) << " us/block (" << std::setprecision (2)
        << units (percentile (sorted, 0.9)) << " units)\nworst five:\n";
    header();
    for (size_t i = 0; i < std::min<size_t> (5, presets.size()); ++i)
        row ((int)i + 1, presets[i].first, presets[i].second);
}
