#pragma once

#include <ostream>

/** Registers one presetCost benchmark per factory preset: the preset plays secondsPerPreset of audio, then the
    stutter engine alone plays as its yardstick. */
void registerFactoryPresetBenchmarks (double secondsPerPreset);

/** Prints the factory presets measured in this run, most expensive first, in units of the stutter engine alone,
    with the median, the 90th percentile and the worst five. Prints nothing when no preset was measured. */
void printFactoryPresetCosts (std::ostream& out);
