#pragma once

#include "EngineSetterList.h"
#include "EveryModule.h"
#include "FxModuleSet.h"
#include "ModuleControls.h"
#include "ToneModuleRun.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

// Drivers for the tables that run the same check over every module: any module by its FxModuleId, its swept
// controls straight from the engine's setter list, and a run whose progress the test chooses.

/** Calls fn (static_cast<Module*> (nullptr)) with the type of the module `id` names. */
template <typename Fn> void visitModuleType (FxModuleId id, Fn&& fn)
{
    switch (id)
    {
#define KELVANE_TABLE_TYPE(id, Type)                                                                                   \
    case FxModuleId::id:                                                                                               \
        fn (static_cast<Type*> (nullptr));                                                                             \
        break;
        KELVANE_FX_MODULES (KELVANE_TABLE_TYPE, KELVANE_TABLE_TYPE)
#undef KELVANE_TABLE_TYPE
        case FxModuleId::count:
            break;
    }
}

/** Sets a start/end pair (a SweptControl or the reverb's shape pair) to `startFraction` and `endFraction` of its
    range, the range read back from the clamped extremes. */
template <typename Pair> void setPairAtFractions (Pair& pair, float startFraction, float endFraction)
{
    pair.setStart (-1.0e9f);
    const float lo = pair.start();
    pair.setStart (1.0e9f);
    const float hi = pair.start();
    pair.setStart (lo + startFraction * (hi - lo));
    pair.setEnd (lo + endFraction * (hi - lo));
}

/** One start/end pair of one module, as the engine's setter list declares it. */
struct SweptControlRow
{
    const char* parameterId;
    FxModuleId module;
    /** True for the mix and the input and output gains every module shares. */
    bool frameControl;
    /** Sets the pair inside a module of the row's type to fractions of its range (see setPairAtFractions). */
    void (*setFractions) (void* module, float startFraction, float endFraction);
};

/** Every start/end pair the engine's setters write, the flanger's rate (written by its own setter) included. */
inline const std::vector<SweptControlRow>& sweptControlRows()
{
#define KELVANE_TABLE_SWEPT(id, Name, module, field)                                                                   \
    SweptControlRow{#id, FxModuleId::module, std::string_view (#field).rfind ("frame.", 0) == 0,                       \
                    [] (void* m, float a, float b)                                                                     \
                    { setPairAtFractions (static_cast<decltype (FxModuleSet::module)*> (m)->field, a, b); }},
#define KELVANE_TABLE_SKIP(...)
    static const std::vector<SweptControlRow> rows{
        KELVANE_ENGINE_SETTERS (KELVANE_TABLE_SWEPT, KELVANE_TABLE_SKIP, KELVANE_TABLE_SKIP, KELVANE_TABLE_SKIP)
            KELVANE_TABLE_SWEPT (flangerRate, FlangerRate, flanger, rate)};
#undef KELVANE_TABLE_SWEPT
#undef KELVANE_TABLE_SKIP
    return rows;
}

/** Module `id` (of type Module) in Refresh mode with mix 100 %, and every effect control either held at 30 % of its
    range or swept from 30 % to 70 % of it, so filters, envelopes, oscillators, delay lines and any cached design
    all move. */
template <typename Module> std::unique_ptr<Module> tableModule (FxModuleId id, bool sweeping)
{
    auto module = std::make_unique<Module>();
    module->frame.follow.set (1.0f);
    setConstant (module->frame.mix, 100.0f);
    for (const auto& row : sweptControlRows())
        if (row.module == id && !row.frameControl)
            row.setFractions (module.get(), 0.3f, sweeping ? 0.7f : 0.3f);
    if constexpr (std::is_same_v<Module, DelayModule>)
        setPairAtFractions (module->time, 0.06f, sweeping ? 0.1f : 0.06f); // echoes repeat within a run
    return module;
}

/** Restarts every random source a module draws from (the C generator, the vinyl's and the bitcrusher's own), so
    that two runs of the same module draw the same noise. */
template <typename Module> void restartNoise (Module& module)
{
    std::srand (12345);
    if constexpr (std::is_same_v<Module, VinylModule> || std::is_same_v<Module, BitcrusherModule>)
        module.setSeed (12345);
}

/** Where a run stands in the slice and the cycle: moving through it, held at its start, or held 4096 frames
    before its end (past any edge fade; progress 1 - 4096 / cycleLength, as good as 1 for a long cycle). */
enum class TableProgress
{
    moving,
    atStart,
    atEnd
};

/** `input` after `module` ran over it in blocks of 128 frames as the chain driver runs it (the limiter once per
    block), slice and cycle both `cycleLength` long; `progress` picks the positions. */
template <typename Module>
juce::AudioBuffer<float> tableRendered (Module& module, const juce::AudioBuffer<float>& input, TableProgress progress,
                                        int cycleLength)
{
    const auto positionOf = [&] (int frame)
    {
        return progress == TableProgress::moving ? frame % cycleLength
                                                 : (progress == TableProgress::atStart ? 0 : cycleLength - 4096);
    };
    constexpr int blockSize = 128;
    auto audio = input;
    std::vector<int> position ((size_t)blockSize), length ((size_t)blockSize, cycleLength);
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, audio.getNumSamples() - start);
        if constexpr (std::is_same_v<Module, LimiterModule>)
        {
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
            const int pos = positionOf (start);
            module.processBlock (block, pos, cycleLength, pos, cycleLength);
        }
        else
        {
            for (int i = 0; i < n; ++i)
                position[(size_t)i] = positionOf (start + i);
            processFramesInPlace (module, audio, start, n, position.data(), length.data());
        }
    }
    return audio;
}

/** Two channels of tones whose level steps between loud, quiet and near silence, with a click now and then, and
    different on each channel: something every module reacts to. `seed` shifts the tones. */
inline juce::AudioBuffer<float> tableSignal (int length, int seed = 0)
{
    juce::AudioBuffer<float> audio (2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
        {
            const int step = (i / 2400 + seed) % 3;
            const float level = step == 0 ? 0.8f : (step == 1 ? 0.1f : 0.0003f);
            const float k = (float)(i + 977 * seed);
            const float click = (i % 3001) == 1500 ? 0.5f : 0.0f;
            audio.setSample (c, i,
                             level * (0.7f * std::sin (0.021f * k * (float)(c + 1)) +
                                      0.3f * std::sin ((0.37f + 0.1f * (float)c) * k)) +
                                 click);
        }
    return audio;
}

/** Root-mean-square difference of two buffers of the same size, over all channels, from frame `from` on. */
inline double rmsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0)
{
    double sum = 0.0;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = from; i < a.getNumSamples(); ++i)
        {
            const double d = (double)a.getSample (c, i) - (double)b.getSample (c, i);
            sum += d * d;
        }
    return std::sqrt (sum / ((double)a.getNumChannels() * (a.getNumSamples() - from)));
}

/** Index of the first sample (over all channels) where the buffers differ, or -1. */
inline int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (a.getSample (c, i) != b.getSample (c, i))
                return i;
    return -1;
}
