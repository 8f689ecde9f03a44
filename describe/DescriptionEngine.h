#pragma once

#include "KeywordRuleTable.h"
#include "KeywordSearch.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <random>
#include <vector>

/** Turns a free-text sound description into parameter values: matches keyword rules, draws values inside
    their ranges and applies them through the parameter tree. Message thread only. */
class DescriptionEngine
{
public:
    /** A rule whose keywords were found in a description, with its score. */
    struct RuleMatch
    {
        /** The matched rule of the table. */
        const KeywordRule* rule = nullptr;
        /** Sum of the weights of the found keywords, raised by 0.3 for each hit after the first. */
        float score = 0.0f;
    };

    /** Uses the given rule table and seeds the random engine from the system's non-deterministic source. */
    explicit DescriptionEngine (const std::vector<KeywordRule>& rules = keywordRules());

    /** Restarts the random engine from a known seed, so that drawn values repeat. */
    void seed (std::uint32_t value);

    /** Lower case, punctuation (",.!?;:") turned into spaces, runs of spaces collapsed, ends trimmed. */
    static juce::String normaliseDescription (const juce::String& text);

    /** Rules with at least one keyword in the normalised text, highest score first, ties in table order. */
    std::vector<RuleMatch> matchRules (const juce::String& normalisedText) const;

    /** Draws the kept settings of the matches and returns one "id=value" line per parameter, ids ascending. */
    juce::String buildSettingsText (const std::vector<RuleMatch>& matches);

    /** Normalises, matches and draws; the empty text when no rule matches. */
    juce::String generateSettingsText (const juce::String& description);

    /** The trimmed lines of text that contain "=", joined by line breaks. */
    static juce::String filterSettingLines (const juce::String& text);

    /** Sets every known parameter named in the settings text, line by line, and writes the summary. */
    void applySettingsText (const juce::String& settingsText, juce::AudioProcessorValueTreeState& apvts);

    /** Snaps and clamps value to the parameter's range and sets it with host notification; false for an unknown id. */
    static bool setParameterValue (juce::AudioProcessorValueTreeState& apvts, const juce::String& parameterId,
                                   float value);

    /** a + r × (b − a) for one uniform draw r in [0, 1]. */
    float randomInRange (float a, float b);

    /** The result text of the last applySettingsText. */
    const juce::String& getSummaryText() const noexcept { return summaryText; }

    /** The rule table the engine matches against. */
    const std::vector<KeywordRule>& getRules() const noexcept { return rules; }

    /** The value with exactly two decimals, a '-' on every negative value, independent of the C locale. */
    static juce::String formatTwoDecimals (float value);

    /** The number a value text starts with (after white space), or 0 when it starts with none. */
    static float readLeadingNumber (const juce::String& text);

private:
    float drawUniform();

    const std::vector<KeywordRule>& rules;
    KeywordSearch keywordSearch; // every rule's keywords, rule after rule in table order
    std::mt19937 randomEngine;
    juce::String summaryText;
};
