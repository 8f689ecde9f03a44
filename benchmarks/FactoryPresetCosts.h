#pragma once

#include <ostream>

/** Registers the presetCost benchmarks: the stutter engine alone, then every factory preset playing for
    secondsPerPreset of audio. */
void registerFactoryPresetBenchmarks (double secondsPerPreset);

/** Prints the factory presets measured in this run, most expensive first, in units of the stutter engine alone,
    with the median, the 90th percentile and the worst five. Prints nothing when no preset was measured. */
void printFactoryPresetCosts (std::ostream& out);
