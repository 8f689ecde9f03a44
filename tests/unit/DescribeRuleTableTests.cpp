/*
 * Pins down the built-in keyword rule table returned by keywordRules(), checking it against the
 * parameter table. It checks the fixed order and sizes of the five groups the table is built from,
 * and overall counts of settings, keywords and parameter ids. It also checks the limits each rule
 * must keep, the seven settings whose ranges exceed their parameter's range, and the exact
 * contents of sampled rules. Each setting's parameterId is resolved through findParameterIndex
 * into parameterTable to read that parameter's range, module, kind and twin.
 */
#include "KeywordRuleTable.h"
#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace
{
// Maps a 1-based rule number to its entry. at() throws std::out_of_range for 0 or for numbers past
// the end instead of reading outside the table.
const KeywordRule& ruleNumber (int number) { return keywordRules().at (static_cast<size_t> (number - 1)); }

// True when the value is a whole number of tenths, allowing 1e-4 on the scaled value to absorb
// float error. 1.4f scales to within 1e-4 of 14 and passes, while 1.45f scales to 14.5 and fails.
bool isTenthStep (float value) { return std::abs (value * 10.0f - std::round (value * 10.0f)) < 1.0e-4f; }
} // namespace

TEST (DescribeRuleTable, GroupsAppendInFixedOrderWithTheirSizes)
{
    using AddGroup = void (*) (std::vector<KeywordRule>&);
    // The sizes sum to 55 + 63 + 38 + 44 + 88 = 288, the table size asserted below, so the slices
    // compared in the loop cover each rule exactly once.
    const std::vector<std::pair<AddGroup, size_t>> groups{{addTimingRules, 55},
                                                          {addEffectRules, 63},
                                                          {addIntensityRules, 38},
                                                          {addGenreRules, 44},
                                                          {addTextureRules, 88}};
    const auto& table = keywordRules();
    ASSERT_EQ (table.size(), 288u);

    size_t first = 0;

    for (const auto& [addGroup, size] : groups)
    {
        std::vector<KeywordRule> group;
        // Filling an empty vector leaves just this group, which is compared keyword by keyword
        // with its slice of the table starting at first.
        addGroup (group);
        ASSERT_EQ (group.size(), size);

        for (size_t i = 0; i < size; ++i)
        {
            EXPECT_EQ (table[first + i].keywords, group[i].keywords) << "rule " << first + i + 1;
        }

        first += size;
    }

    // Starting from a vector that already holds rule 3, initialiseRules still ends with 288 rules,
    // led by rule 1's first keyword. It therefore replaces the earlier contents rather than
    // appending to them.
    std::vector<KeywordRule> rebuilt{ruleNumber (3)};
    initialiseRules (rebuilt);
    EXPECT_EQ (rebuilt.size(), 288u);
    EXPECT_EQ (rebuilt.front().keywords[0], "instant");
}

TEST (DescribeRuleTable, CountsOfSettingsKeywordsAndIds)
{
    size_t settings = 0, certain = 0;
    std::map<juce::String, int> rulesPerKeyword;
    std::set<juce::String> ids;

    // Counts over the whole table: every setting, the settings with probability exactly 1, and how
    // often each keyword appears across all rules' keyword lists.
    for (const auto& rule : keywordRules())
    {
        for (const auto& keyword : rule.keywords)
            ++rulesPerKeyword[keyword];

        for (const auto& setting : rule.settings)
        {
            ++settings;
            certain += setting.probability == 1.0f ? 1 : 0;
            ids.insert (setting.parameterId);
        }
    }

    EXPECT_EQ (settings, 1638u);
    EXPECT_EQ (certain, 1079u);
    // There are 1178 distinct keywords, and 227 of them appear more than once. "smooth" appears 8
    // times, the same count as the rules that "SMOOTH" matches in the matching tests.
    EXPECT_EQ (rulesPerKeyword.size(), 1178u);
    EXPECT_EQ (std::count_if (rulesPerKeyword.begin(), rulesPerKeyword.end(), [] (auto& k) { return k.second > 1; }),
               227);
    EXPECT_EQ (rulesPerKeyword["smooth"], 8);

    // The complete set of parameter ids the rules set. A rule that starts or stops using a
    // parameter changes this set.
    const std::set<juce::String> expectedIds{"bitcrusherBit",
                                             "bitcrusherMix",
                                             "chorusDepth",
                                             "chorusMix",
                                             "chorusRate",
                                             "compressorAttack",
                                             "compressorMix",
                                             "compressorRatio",
                                             "compressorRelease",
                                             "compressorThreshold",
                                             "deesserFreq",
                                             "deesserMix",
                                             "deesserThreshold",
                                             "delayFeedback",
                                             "delayMix",
                                             "delayPingPong",
                                             "delayTime",
                                             "distortionDrive",
                                             "distortionMix",
                                             "distortionTone",
                                             "exciterAmt",
                                             "exciterFreq",
                                             "exciterMix",
                                             "flangerDepth",
                                             "flangerFeedback",
                                             "flangerMix",
                                             "flangerRate",
                                             "gateAttack",
                                             "gateMix",
                                             "gateRelease",
                                             "gateThreshold",
                                             "hipassFreq",
                                             "hipassMix",
                                             "limiterMix",
                                             "limiterRelease",
                                             "limiterThreshold",
                                             "lofiDegrade",
                                             "lofiMix",
                                             "lopassFreq",
                                             "lopassMix",
                                             "mix",
                                             "phaserDepth",
                                             "phaserMix",
                                             "phaserOrder",
                                             "phaserRate",
                                             "refreshSync",
                                             "refreshTimeBpm",
                                             "refreshTimeFree",
                                             "reverbDiffuse",
                                             "reverbMix",
                                             "reverbPreDelay",
                                             "reverbTail",
                                             "saturationDrive",
                                             "saturationMix",
                                             "saturationWarmth",
                                             "sidechainMix",
                                             "sidechainShape",
                                             "sidechainVol",
                                             "spreadMix",
                                             "spreadWidth",
                                             "stutterSync",
                                             "stutterTimeBpm",
                                             "stutterTimeFree",
                                             "tapesimFlutter",
                                             "tapesimMix",
                                             "tapesimWow",
                                             "telephoneMix",
                                             "telephonePeak",
                                             "tremoloDepth",
                                             "tremoloMix",
                                             "tremoloSpeed",
                                             "vibratoDepth",
                                             "vibratoMix",
                                             "vibratoRate",
                                             "vinylAge",
                                             "vinylMix"};
    EXPECT_EQ (ids, expectedIds);
}

TEST (DescribeRuleTable, EveryRuleKeepsTheTableInvariants)
{
    const juce::String keywordCharacters ("abcdefghijklmnopqrstuvwxyz0123456789 -");

    for (size_t n = 0; n < keywordRules().size(); ++n)
    {
        const auto& rule = keywordRules()[n];
        SCOPED_TRACE ("rule " + std::to_string (n + 1));

        // No rule has 7 keywords. Each keyword is non-empty and uses only lower-case ASCII
        // letters, digits, spaces and hyphens.
        EXPECT_TRUE (rule.keywords.size() == 4 || rule.keywords.size() == 5 || rule.keywords.size() == 6 ||
                     rule.keywords.size() == 8);
        for (const auto& keyword : rule.keywords)
        {
            EXPECT_TRUE (keyword.isNotEmpty() && keyword.containsOnly (keywordCharacters)) << keyword;
        }

        EXPECT_GE (rule.settings.size(), 2u);
        EXPECT_LE (rule.settings.size(), 10u);
        // Since a single hit scores the bare weight, one matched keyword gives a score from 0.7 to
        // 2.6, for example 2.6 for rule 128's "nuclear".
        EXPECT_TRUE (rule.weight >= 0.7f && rule.weight <= 2.6f && isTenthStep (rule.weight));

        bool hasCertainSetting = false;
        std::set<int> modulesWithControl, modulesWithMix;

        for (const auto& setting : rule.settings)
        {
            // ASSERT_GE returns from the whole test, so an unknown parameter id also stops the
            // checks for every later rule.
            const auto index = findParameterIndex (setting.parameterId);
            ASSERT_GE (index, 0) << setting.parameterId;
            const auto& info = parameterTable[(size_t)index];

            EXPECT_LE (setting.minValue, setting.maxValue) << setting.parameterId;
            // Probabilities run from 0.1 to 1 in tenths. At least one setting per rule must have
            // probability exactly 1, which is checked after the loop.
            EXPECT_TRUE (setting.probability >= 0.1f && setting.probability <= 1.0f &&
                         isTenthStep (setting.probability));
            hasCertainSetting = hasCertainSetting || setting.probability == 1.0f;

            // Rules never touch twins, follow modes, the gains or the page.
            EXPECT_EQ (info.twinOf, -1) << setting.parameterId;
            EXPECT_NE (info.kind, ParamKind::followChoice) << setting.parameterId;
            EXPECT_TRUE (index != ParamIndex::input && index != ParamIndex::output && index != ParamIndex::pageNum);

            // The sync switches may only be set on, with both minimum and maximum at 1.
            if (index == ParamIndex::stutterSync || index == ParamIndex::refreshSync)
            {
                EXPECT_TRUE (setting.minValue == 1.0f && setting.maxValue == 1.0f);
            }

            // Parameters with a non-negative module are split by the case-sensitive suffix "Mix".
            // A lower-case id such as "mix" counts as a control, and parameters with a negative
            // module are left out of both sets.
            if (info.module >= 0)
                (setting.parameterId.endsWith ("Mix") ? modulesWithMix : modulesWithControl).insert (info.module);
        }

        EXPECT_TRUE (hasCertainSetting);
        // A module's control only sounds when its Mix comes with it.
        for (auto module : modulesWithControl)
        {
            EXPECT_EQ (modulesWithMix.count (module), 1u) << "module " << module;
        }
    }
}

TEST (DescribeRuleTable, ExactlySevenSettingsReachBeyondTheirParameter)
{
    // Collects each setting whose range starts below its parameter's minimum or ends above its
    // maximum, as rule number and id, in table and then setting order.
    std::vector<std::pair<int, juce::String>> beyond;

    for (size_t n = 0; n < keywordRules().size(); ++n)
        for (const auto& setting : keywordRules()[n].settings)
        {
            const auto& info = parameterTable[(size_t)findParameterIndex (setting.parameterId)];

            if (setting.minValue < info.min || setting.maxValue > info.max)
                beyond.emplace_back ((int)n + 1, setting.parameterId);
        }

    // Exactly these seven, with rule 48 contributing two. Any other setting must stay inside its
    // parameter's range.
    const std::vector<std::pair<int, juce::String>> expected{
        {1, "stutterTimeFree"},  {23, "stutterTimeFree"}, {48, "stutterTimeFree"}, {48, "refreshTimeFree"},
        {53, "stutterTimeFree"}, {91, "spreadWidth"},     {156, "reverbTail"}};
    EXPECT_EQ (beyond, expected);
}

TEST (DescribeRuleTable, SampledRulesHoldTheirExactRows)
{
    // One expected rule: its 1-based number, keywords, weight and settings, in table order.
    struct Row
    {
        int number;
        juce::StringArray keywords;
        float weight;
        std::vector<ParameterSetting> settings;
    };

    // Settings written with three values take ParameterSetting's default probability, and the
    // exact comparison below requires the same value in the table entry. Rule 1's stutterTimeFree
    // range of 1 to 10 is one of the seven out-of-range settings above.
    const std::vector<Row> rows{
        {1,
         {"instant", "micro", "tiny", "minuscule", "ultra fast"},
         2.5f,
         {{"stutterTimeFree", 1.0f, 10.0f},
          {"stutterTimeBpm", 0.0f, 2.0f},
          {"refreshTimeFree", 5.0f, 25.0f},
          {"refreshTimeBpm", 3.0f, 5.0f}}},
        {14,
         {"triplet", "triplets", "swing", "shuffled", "jazzy"},
         1.4f,
         {{"stutterSync", 1.0f, 1.0f},
          {"refreshSync", 1.0f, 1.0f},
          {"stutterTimeBpm", 0.0f, 0.0f, 0.3f},
          {"stutterTimeBpm", 3.0f, 3.0f, 0.3f},
          {"stutterTimeBpm", 6.0f, 6.0f, 0.4f},
          {"stutterTimeBpm", 9.0f, 9.0f},
          {"stutterTimeBpm", 12.0f, 12.0f},
          {"stutterTimeBpm", 15.0f, 15.0f, 0.8f},
          {"stutterTimeBpm", 18.0f, 18.0f, 0.6f}}},
        {66,
         {"extreme bitcrush", "1bit", "2bit", "heavily crushed", "nintendo"},
         -1.0f,
         {{"bitcrusherBit", 1.0f, 3.0f}, {"bitcrusherMix", 70.0f, 100.0f}}},
        {119,
         {"subtle"},
         -1.0f,
         {{"stutterTimeFree", 300.0f, 800.0f, 0.8f},
          {"mix", 15.0f, 40.0f},
          {"lopassFreq", 6000.0f, 15000.0f, 0.6f},
          {"lopassMix", 10.0f, 30.0f, 0.7f}}},
        {128, {"nuclear"}, 2.6f, {}},
        {157,
         {"glitch", "breakbeat", "idm", "drill", "jungle", "dnb"},
         2.5f,
         {{"stutterTimeFree", 31.25f, 125.0f},
          {"stutterTimeBpm", 6.0f, 10.0f},
          {"bitcrusherBit", 4.0f, 8.0f},
          {"bitcrusherMix", 40.0f, 70.0f},
          {"distortionDrive", 30.0f, 60.0f, 0.8f},
          {"distortionMix", 35.0f, 55.0f, 0.8f}}},
        {201, {"vintage", "retro", "old", "analog", "warm", "tape", "vinyl", "80s"}, -1.0f, {}},
        {288, {"khaki", "military", "canvas", "utility", "field", "tactical"}, 1.7f, {}},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("rule " + std::to_string (row.number));
        const auto& rule = ruleNumber (row.number);

        // A short keyword list checks only the leading keywords; weight -1 and no settings check nothing more.
        for (int i = 0; i < row.keywords.size(); ++i)
        {
            EXPECT_EQ (rule.keywords[i], row.keywords[i]);
        }
        // A single listed keyword checks only the first entry, so rules 119 and 128 may hold more.
        // Longer lists must match the rule's keyword count exactly.
        if (row.keywords.size() > 1)
        {
            EXPECT_EQ (rule.keywords.size(), row.keywords.size());
        }
        if (row.weight > 0.0f)
        {
            EXPECT_EQ (rule.weight, row.weight);
        }

        if (!row.settings.empty())
        {
            // On a count mismatch ASSERT_EQ ends the whole test, skipping the remaining rows and
            // the shared-keyword checks, before the loop could index past the end of
            // rule.settings.
            ASSERT_EQ (rule.settings.size(), row.settings.size());
            for (size_t i = 0; i < row.settings.size(); ++i)
            {
                EXPECT_EQ (rule.settings[i].parameterId, row.settings[i].parameterId);
                EXPECT_EQ (rule.settings[i].minValue, row.settings[i].minValue);
                EXPECT_EQ (rule.settings[i].maxValue, row.settings[i].maxValue);
                EXPECT_EQ (rule.settings[i].probability, row.settings[i].probability);
            }
        }
    }

    // No rule is merged with another that shares a keyword.
    for (int number : {1, 23, 173})
    {
        // Rules 1, 23 and 173 each list "micro" in their own keyword lists, so a description
        // containing "micro" matches all three and each is scored separately.
        EXPECT_TRUE (ruleNumber (number).keywords.contains ("micro")) << number;
    }
    for (int number : {2, 53, 134})
    {
        EXPECT_TRUE (ruleNumber (number).keywords.contains ("lightning")) << number;
    }
}
