/*
 * Turns a description into parameter values in two steps that share the engine's random engine and
 * summary. generateSettingsText normalises the text, finds every rule keyword in one KeywordSearch
 * pass, scores and orders the matching rules, then spends draws to keep settings and to pick one
 * value per parameter, giving "id=value" lines. applySettingsText reads such lines back, sets each
 * known parameter through setParameterValue and leaves a summary for getSummaryText.
 */
#include "DescriptionEngine.h"

#include "ParameterGesture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <map>
#include <sstream>

namespace
{
// Flattens the keywords rule after rule, in table order; matchRules relies on this order to map
// the flat search result back onto the rules.
juce::StringArray keywordsOf (const std::vector<KeywordRule>& rules)
{
    juce::StringArray keywords;
    for (const auto& rule : rules)
        keywords.addArray (rule.keywords);
    return keywords;
}
} // namespace

// keywordSearch is built from the same table as rules, so its flags line up with the rules'
// keywords; the table is held by reference and must outlive the engine.
DescriptionEngine::DescriptionEngine (const std::vector<KeywordRule>& ruleTable)
    : rules (ruleTable), keywordSearch (keywordsOf (ruleTable))
{
    std::random_device systemSource;
    seed (systemSource());
}

void DescriptionEngine::seed (std::uint32_t value) { randomEngine.seed (value); }

float DescriptionEngine::drawUniform()
{
    // The output rounds to the nearest float, so the top outputs give exactly 1.0: a probability of 1.0 still keeps.
    return static_cast<float> (randomEngine()) / 4294967296.0f;
}

float DescriptionEngine::randomInRange (float a, float b) { return a + drawUniform() * (b - a); }

juce::String DescriptionEngine::normaliseDescription (const juce::String& text)
{
    // One pass over the text: a pasted page is long, and replacing one mark at a time would copy it per mark.
    juce::MemoryOutputStream normalised ((size_t)text.getNumBytesAsUTF8() + 1);
    // Starts false, so a leading space is written and trimmed at the end; only the space character
    // collapses, while tabs and line breaks pass through. Example: "Dark,  Warm!!" becomes "dark
    // warm".
    bool afterSpace = false;

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        auto c = juce::CharacterFunctions::toLowerCase (p.getAndAdvance());

        if (c == ',' || c == '.' || c == '!' || c == '?' || c == ';' || c == ':')
            c = ' ';

        if (c == ' ' && afterSpace)
            continue;

        afterSpace = c == ' ';
        normalised.appendUTF8Char (c);
    }

    return normalised.toUTF8().trim();
}

std::vector<DescriptionEngine::RuleMatch> DescriptionEngine::matchRules (const juce::String& normalisedText) const
{
    std::vector<RuleMatch> matches;
    const auto found = keywordSearch.findIn (normalisedText);
    // Walks the flat flags of the search, one per keyword of each rule in turn; a keyword listed
    // twice in one rule counts twice.
    size_t keywordIndex = 0;

    for (const auto& rule : rules)
    {
        int hits = 0;
        float sum = 0.0f;

        for (int i = 0; i < rule.keywords.size(); ++i)
        {
            if (found[keywordIndex++])
            {
                ++hits;
                sum += rule.weight;
            }
        }

        // Example: weight 1.5 and three hits give a sum of 4.5 times 1.6, a score of 7.2. Rules
        // with no hit are left out.
        if (hits > 0)
            matches.push_back ({&rule, sum * (static_cast<float> (hits - 1) * 0.3f + 1.0f)});
    }

    // stable_sort keeps rules of equal score in table order, which also fixes the order of the
    // draws in buildSettingsText.
    std::stable_sort (matches.begin(), matches.end(),
                      [] (const RuleMatch& a, const RuleMatch& b) { return a.score > b.score; });
    return matches;
}

juce::String DescriptionEngine::buildSettingsText (const std::vector<RuleMatch>& matches)
{
    // std::map orders the ids ascending, so the lines come out in id order whatever the order of
    // the rules.
    std::map<juce::String, std::vector<std::pair<float, float>>> proposals;

    // Every setting costs one draw, kept or not, so the draws line up with the table order.
    for (const auto& match : matches)
        for (const auto& setting : match.rule->settings)
            if (setting.probability >= drawUniform())
                proposals[setting.parameterId].emplace_back (setting.minValue, setting.maxValue);

    juce::String text;

    for (const auto& [parameterId, ranges] : proposals)
    {
        float lo = ranges.front().first;
        float hi = ranges.front().second;

        // Several rules proposing one parameter average their ranges end by end: [0.2, 0.6] and
        // [0.4, 1.0] give [0.3, 0.8]. Each parameter then takes one more draw, in id order.
        if (ranges.size() > 1)
        {
            float sumOfMinima = 0.0f;
            float sumOfMaxima = 0.0f;

            for (const auto& [minimum, maximum] : ranges)
            {
                sumOfMinima += minimum;
                sumOfMaxima += maximum;
            }

            const auto count = static_cast<float> (ranges.size());
            lo = sumOfMinima / count;
            hi = sumOfMaxima / count;
        }

        text << parameterId << "=" << formatTwoDecimals (randomInRange (lo, hi)) << "\n";
    }

    return text;
}

juce::String DescriptionEngine::generateSettingsText (const juce::String& description)
{
    const auto matches = matchRules (normaliseDescription (description));
    return matches.empty() ? juce::String() : buildSettingsText (matches);
}

juce::String DescriptionEngine::filterSettingLines (const juce::String& text)
{
    juce::String kept;

    for (const auto& line : juce::StringArray::fromLines (text.trim()))
    {
        const auto trimmed = line.trim();

        if (trimmed.containsChar ('='))
            kept << trimmed << "\n";
    }

    return kept.trim();
}

bool DescriptionEngine::setParameterValue (juce::AudioProcessorValueTreeState& apvts, const juce::String& parameterId,
                                           float value)
{
    auto* parameter = apvts.getParameter (parameterId);

    if (parameter == nullptr)
        return false;

    // convertTo0to1 snaps to the range's steps and clamps before normalising.
    setValueAsGesture (*parameter, parameter->convertTo0to1 (value));
    return true;
}

void DescriptionEngine::applySettingsText (const juce::String& settingsText, juce::AudioProcessorValueTreeState& apvts)
{
    // The summary is reset first, so an early return still leaves it describing this call.
    summaryText = {};
    const auto filtered = filterSettingLines (settingsText);

    if (filtered.isEmpty())
    {
        summaryText = "No keywords recognized. Parameters unchanged.";
        return;
    }

    int count = 0;
    juce::String appliedLines;

    for (const auto& line : juce::StringArray::fromLines (filtered))
    {
        const auto separator = line.indexOfChar ('=');

        if (separator < 0)
            continue;

        const auto parameterId = line.substring (0, separator).trim();
        // A value that starts with no number reads as 0 and is still applied: "cutoff=abc" sets
        // cutoff to 0, clamped to its range.
        const auto value = readLeadingNumber (line.substring (separator + 1).trim());

        if (!setParameterValue (apvts, parameterId, value))
            continue;

        // The summary shows the value as read, before the parameter snaps or clamps it: "gain=5"
        // on a 0..1 range reports 5.00.
        appliedLines << parameterId << " = " << formatTwoDecimals (value) << "\n";
        ++count;
    }

    // count covers only lines whose id names a parameter, so lines that all name unknown ids give
    // the second message rather than the first.
    if (count < 1)
        summaryText = "No valid parameters found to apply";
    else
        summaryText = juce::String (count) + " parameters applied:\n" + appliedLines;
}

juce::String DescriptionEngine::formatTwoDecimals (float value)
{
    std::ostringstream stream;
    // The classic locale keeps '.' as the decimal mark whatever the host sets; 0.456 gives "0.46".
    stream.imbue (std::locale::classic());
    stream.setf (std::ios::fixed);
    stream.precision (2);
    stream << static_cast<double> (value == 0.0f ? 0.0f : value); // -0 is not negative
    return stream.str();
}

float DescriptionEngine::readLeadingNumber (const juce::String& text)
{
    auto position = text.getCharPointer().findEndOfWhitespace();
    auto digits = position;

    if (*digits == '+' || *digits == '-')
        ++digits;

    // Example: "  -.5dB" skips the spaces, steps over '-', sees '.' then '5', and reads -0.5 from
    // the sign onward; ".x" and "-" give 0.
    const auto startsNumber = juce::CharacterFunctions::isDigit (*digits) ||
                              (*digits == '.' && juce::CharacterFunctions::isDigit (digits[1]));

    // Words such as "nan" and "inf" are not numbers here: a NaN would poison the parameter.
    if (!startsNumber)
        return 0.0f;

    const auto number = juce::CharacterFunctions::readDoubleValue (position);

    // Beyond float range the value is taken as infinite (the parameter clamps it) rather than converted blindly.
    if (std::abs (number) > static_cast<double> (std::numeric_limits<float>::max()))
        return number < 0.0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();

    return static_cast<float> (number);
}
