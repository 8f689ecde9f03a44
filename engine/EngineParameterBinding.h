#pragma once

#include "FxModuleId.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** The parameter values the engine reads itself, handed over by the processor at construction. */
struct EngineParameterBinding
{
    /** The three settings of one cycle length, as raw parameter values. */
    struct CycleSettings
    {
        /** Above 0.5: the length is a note division; else milliseconds. */
        const std::atomic<float>* sync = nullptr;
        /** Length in milliseconds. */
        const std::atomic<float>* timeFree = nullptr;
        /** Index into the note-division table. */
        const std::atomic<float>* timeBpm = nullptr;
    };

    /** Most parameters a module's at-default check watches. */
    static constexpr int maxWatched = 6;

    /** Settings of the stutter slice. */
    CycleSettings stutter;
    /** Settings of the refresh cycle. */
    CycleSettings refresh;
    /** Watched parameters of each module in FxModuleId order; a nullptr entry below the count is a missing one. */
    std::array<std::array<const juce::RangedAudioParameter*, maxWatched>, numFxModules> watched{};
    /** How many parameters each module watches. */
    std::array<int, numFxModules> watchedCount{};
};
