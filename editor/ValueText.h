#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The texts the editor shows for values, and how it reads values typed into a value label. */
namespace ValueText
{
/** Lowest decibel value a control shows as a number; at or below it a dB control reads "-inf dB". */
constexpr double decibelFloor = -60.0;
/** What a typed "-inf" sets on a decibel control. */
constexpr double minusInfinityDb = -60.1;

/** Two decimals; magnitudes below 0.005 print "0.00", so nothing reads "-0.00". */
juce::String formatTwoDecimals (double value);

/** Display name of a note-division parameter value; out-of-range values show the nearest end of the table. */
juce::String divisionName (double value);

/** A knob's value with its unit: "-inf dB" at the floor, seconds from 1000 ms, kHz from 1000 Hz.
    `floorInclusive` says whether the floor itself already reads "-inf". */
juce::String withUnit (double value, const juce::String& suffix, bool floorInclusive);

/** A time knob's free time in milliseconds: "375 ms", or seconds with two decimals from 1000 ms. */
juce::String freeTime (double milliseconds);

/** The freeze notice for a start time in seconds, as minutes and seconds to the hundredth. */
juce::String freezeNotice (double seconds);

/** A settings-popup value by its parameter id: the unit follows from words in the id ("Freq" Hz, "Time" or
    "Release" ms, "Gain" or "Output" dB, "Depth" %, ...), with a few ids named outright. */
juce::String forParameterId (double value, const juce::String& id);

/** The value typed text asks for on a control with this unit suffix, or nothing when the text must be ignored
    (a non-finite number). "-inf" on a decibel control reads as the floor. */
std::optional<double> parseTyped (const juce::String& text, const juce::String& suffix);
} // namespace ValueText
