#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** The normalised value that puts a module parameter into the "every start/end pair apart" setting, given its id,
    its current normalised value and its real range.

    Each module's mix starts at 60 % and sweeps to 100 %; every other end value sits a third of its parameter's
    range away from its start, so every swept control moves across each slice: input gains rise to +16 dB while
    output gains fall to -16 dB, so the chain's level stays in reach of what the modules do to it. Every other
    parameter (follow modes, start values, switches) keeps `current`.
*/
inline float sweepingValue (const juce::String& id, float current, float min, float max)
{
    const auto normalised = [&] (float value) { return (value - min) / (max - min); };
    if (id.endsWith ("MixRange"))
        return normalised (100.0f);
    if (id.endsWith ("Mix"))
        return normalised (60.0f);
    if (id.endsWith ("OutputRange"))
        return std::fmod (current + 0.67f, 1.0f);
    if (id.endsWith ("Range"))
        return std::fmod (current + 0.33f, 1.0f);
    return current;
}
