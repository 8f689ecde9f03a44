/*
 * Turns parameter values into the texts the editor shows, and reads typed text back into values.
 * withUnit and forParameterId both build on formatTwoDecimals. forParameterId picks a unit from
 * the parameter id, checking a few ids by name before it matches words, so the order of its checks
 * decides the unit. parseTyped goes the other way: it strips unit words from the text, then
 * multiplies by 1000 when kHz or seconds were typed on a Hz or ms control.
 */
#include "ValueText.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace ValueText
{
namespace
{
// The parameter value is the index into this table: 23 entries, each division as triplet, straight
// and dotted, then "1 BAR" and "2 BARS".
const std::array<const char*, 23> divisionNames{
    "1/128 T", "1/128", "1/128 D", "1/64 T", "1/64", "1/64 D", "1/32 T", "1/32", "1/32 D", "1/16 T", "1/16",  "1/16 D",
    "1/8 T",   "1/8",   "1/8 D",   "1/4 T",  "1/4",  "1/4 D",  "1/2 T",  "1/2",  "1/2 D",  "1 BAR",  "2 BARS"};
} // namespace

juce::String formatTwoDecimals (double value)
{
    if (std::abs (value) < 0.005)
        return "0.00";
    return juce::String (value, 2);
}

juce::String divisionName (double value)
{
    // Finite values are truncated toward zero and clamped to 0..22, so 4.9 picks index 4 ("1/64").
    // NaN or infinity picks index 0.
    const auto index = std::isfinite (value) ? juce::jlimit (0, (int)divisionNames.size() - 1, (int)value) : 0;
    return divisionNames[(size_t)index];
}

juce::String withUnit (double value, const juce::String& suffix, bool floorInclusive)
{
    // With floorInclusive true, -60 itself reads "-inf dB"; with false, -60 reads "-60.00 dB" and
    // only lower values read "-inf dB".
    if (suffix == " dB" && (floorInclusive ? value <= decibelFloor : value < decibelFloor))
        return "-inf dB";
    // For example, 1500 ms reads "1.50 s" and 2500 Hz reads "2.50 kHz".
    if (suffix == " ms" && value >= 1000.0)
        return formatTwoDecimals (value / 1000.0) + " s";
    if (suffix == " Hz" && value >= 1000.0)
        return formatTwoDecimals (value / 1000.0) + " kHz";
    return formatTwoDecimals (value) + suffix;
}

juce::String forParameterId (double value, const juce::String& id)
{
    // Matching is case-sensitive, which is why each word list below gives both spellings.
    const auto containsAny = [&id] (std::initializer_list<const char*> words)
    {
        for (auto* word : words)
            if (id.contains (word))
                return true;
        return false;
    };

    // Named first: their ids also hold words of the wrong unit ("delay").
    if (id == "delayFeedback" || id == "delayFeedbackRange")
        return formatTwoDecimals (value);
    if (id == "delayPingPong" || id == "delayPingPongDirection")
        return value > 0.5 ? "On" : "Off";
    if (id == "delayInput" || id == "delayOutput")
        return withUnit (value, " dB", true);
    if (id == "reverbTail")
        return formatTwoDecimals (value) + " s";

    // The first matching word wins: "exciterFreq" reads Hz, "reverbPreDelay" reads ms through
    // "Delay", and "gateInput" reads dB. An id with no listed word, such as "compressorRatio",
    // gets two decimals and no unit.
    if (containsAny ({"freq", "Freq"}))
        return withUnit (value, " Hz", true);
    if (containsAny ({"time", "Time", "delay", "Delay", "attack", "Attack", "release", "Release"}))
        return withUnit (value, " ms", true);
    if (containsAny ({"gain", "Gain", "vol", "Vol", "Input", "input", "Output", "output"}))
        return withUnit (value, " dB", true);
    if (containsAny ({"mix", "Mix", "depth", "Depth", "tone", "Tone", "warmth", "Warmth", "flutter", "Flutter",
                      "diffuse", "Diffuse"}))
        return formatTwoDecimals (value) + " %";
    return formatTwoDecimals (value);
}

juce::String freeTime (double milliseconds)
{
    if (milliseconds >= 1000.0)
        return juce::String (milliseconds / 1000.0, 2) + " s";
    char text[32];
    // "%g" drops trailing zeros, so 375.0 prints "375 ms" and 12.5 prints "12.5 ms".
    std::snprintf (text, sizeof (text), "%g", milliseconds);
    return juce::String (text) + " ms";
}

juce::String freezeNotice (double seconds)
{
    // Round to hundredths first, so 119.999 s reads 2:00.00 rather than 1:60.00.
    const auto hundredths = (long long)std::llround (std::max (0.0, seconds) * 100.0);
    // There are 6000 hundredths in a minute. For example, 125.5 s gives 12550 hundredths: 2
    // minutes and 5.50 s, padded to "05.50", so it reads "2:05.50". Negative input is clamped to
    // 0.
    const auto minutes = hundredths / 6000;
    const auto rest = (double)(hundredths % 6000) / 100.0;
    return "Frozen! Start Time Saved: " + juce::String (minutes) + ":" + juce::String (rest, 2).paddedLeft ('0', 5);
}

std::optional<double> parseTyped (const juce::String& text, const juce::String& suffix)
{
    const auto typed = text.trim();
    if (typed.equalsIgnoreCase ("-inf") || typed.equalsIgnoreCase ("-inf db"))
    {
        // "-inf" only means something on a decibel control; on any other unit the text is ignored.
        if (suffix == " dB")
            return minusInfinityDb;
        return std::nullopt;
    }

    // Units typed with the number scale it only where the control counts in the smaller unit.
    const bool kiloHertz = suffix == " Hz" && typed.containsIgnoreCase ("khz");
    // An "s" anywhere in the text counts as seconds unless "ms" also appears, so "1.5 s" on a ms
    // control becomes 1500.
    const bool seconds = suffix == " ms" && typed.containsIgnoreCase ("s") && !typed.containsIgnoreCase ("ms");

    auto number = typed;
    for (auto unit : {" %", " dB", " ms", " Hz", " kHz", " s"})
        number = number.replace (unit, "");
    auto value = number.trim().getDoubleValue();
    // getDoubleValue gives 0 for text without a number, so such text sets 0 rather than being
    // ignored.
    if (!std::isfinite (value))
        return std::nullopt;
    if (kiloHertz || seconds)
        value *= 1000.0;
    return value;
}
} // namespace ValueText
