/*
 * Checks DescriptionEngine against fixed numbers from its built-in rule table and from small
 * hand-built tables. normaliseDescription folds a description, matchRules scores and orders the
 * rules whose keywords occur in that text, and generateSettingsText turns seeded random draws into
 * sorted "id=value" lines. Rules are named by their 1-based position in getRules(), recovered from
 * each match's rule pointer. The drawing tests call seed before generateSettingsText so that the
 * draws, and therefore the text, can be repeated and checked digit by digit.
 */
#include "DescriptionEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <regex>

namespace
{
// Recovers the 1-based rule number by subtracting the start of the engine's rule vector from the
// match's rule pointer, so the match has to come from the same engine. For example, a pointer to
// getRules()[56] gives 57.
int ruleNumberOf (const DescriptionEngine& engine, const DescriptionEngine::RuleMatch& match)
{
    return (int)(match.rule - engine.getRules().data()) + 1;
}

// One expected entry of a matchRules result: the 1-based rule number and its score.
struct ExpectedMatch
{
    int rule;
    float score;
};

/** The parsed lines of a settings text. */
std::vector<std::pair<juce::String, juce::String>> settingLines (const juce::String& text)
{
    std::vector<std::pair<juce::String, juce::String>> lines;
    // trimEnd drops the final newline, so fromLines gives no empty last line. Each line splits at
    // its first "=", so any later "=" stays in the value half.
    for (const auto& line : juce::StringArray::fromLines (text.trimEnd()))
        lines.emplace_back (line.upToFirstOccurrenceOf ("=", false, false),
                            line.fromFirstOccurrenceOf ("=", false, false));
    return lines;
}
} // namespace

TEST (DescribeMatching, NormalisationFoldsCasePunctuationAndSpaces)
{
    // Commas, full stops and ! ? ; : become spaces, runs of spaces shrink to one, the ends are
    // trimmed and letters fold to lower case. Newlines, tabs, hyphens and apostrophes are kept as
    // they are.
    const std::vector<std::pair<juce::String, juce::String>> cases{
        {"Dark, WARM!", "dark warm"},
        {"laid     back", "laid back"},
        {"laid,back", "laid back"},
        {"a.b!c?d;e:f", "a b c d e f"},
        {"  , tape .  ", "tape"},
        {"laid\nback", "laid\nback"},
        {"half-time\tit's 160", "half-time\tit's 160"},
        {"", ""},
        {" ,.!?;: ", ""},
    };

    for (const auto& [text, expected] : cases)
    {
        EXPECT_EQ (DescriptionEngine::normaliseDescription (text), expected) << text;
    }
}

TEST (DescribeMatching, DescriptionsMatchRulesInScoreThenTableOrder)
{
    // A score is the weight times the number of distinct keywords found, raised by 0.3 for each
    // hit after the first. Rule 14 has weight 1.4 and "triplets please" holds both "triplet" and
    // "triplets", so 2 × 1.4 × 1.3 = 3.64. Equal scores keep table order, as 152 comes before 201
    // at 1.8. "laid\nback" matches nothing because the newline survives normalisation.
    const std::vector<std::pair<juce::String, std::vector<ExpectedMatch>>> cases{
        {"Dark, WARM!", {{57, 4.68f}, {201, 1.8f}, {97, 1.6f}, {145, 1.6f}, {117, 1.5f}, {138, 1.4f}, {286, 1.3f}}},
        {"very slow", {{8, 1.2f}, {9, 1.1f}}},
        {"Triplets, please.", {{14, 3.64f}}},
        {"laid  ,  back", {{7, 1.3f}}},
        {"laid\nback", {}},
        {"uk drill", {{157, 2.5f}, {190, 2.1f}}},
        {"vaporwave", {{165, 2.1f}, {167, 1.9f}, {193, 1.6f}, {194, 1.5f}, {110, 1.4f}, {41, 1.3f}}},
        {"bold cold", {{152, 1.8f}, {201, 1.8f}, {139, 1.6f}}},
        {"SMOOTH",
         {{205, 1.6f}, {206, 1.5f}, {211, 1.5f}, {275, 1.4f}, {18, 1.3f}, {96, 1.3f}, {125, 1.3f}, {267, 1.3f}}},
        {"zzz qqq", {}},
        {"", {}},
    };

    DescriptionEngine engine;

    for (const auto& [description, expected] : cases)
    {
        SCOPED_TRACE (description.toStdString());
        const auto matches = engine.matchRules (DescriptionEngine::normaliseDescription (description));
        ASSERT_EQ (matches.size(), expected.size());

        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (ruleNumberOf (engine, matches[i]), expected[i].rule) << "position " << i;
            EXPECT_FLOAT_EQ (matches[i].score, expected[i].score) << "position " << i;
        }

        // When no rule matches, generateSettingsText gives an empty string rather than any lines.
        if (expected.empty())
        {
            EXPECT_EQ (engine.generateSettingsText (description), juce::String());
        }
    }
}

TEST (DescribeMatching, ThreeHitsScoreFourPointEightTimesTheWeight)
{
    // "abcd abcd" holds ab, bc and cd but not zz, and each keyword counts once however often it
    // occurs. So 3 × 1.5 = 4.5, times 1 + 2 × 0.3 = 1.6, gives 7.2.
    const std::vector<KeywordRule> table{{{"ab", "bc", "cd", "zz"}, {{"mix", 1.0f, 2.0f}}, 1.5f}};
    DescriptionEngine engine (table);

    const auto matches = engine.matchRules ("abcd abcd");
    ASSERT_EQ (matches.size(), 1u);
    EXPECT_FLOAT_EQ (matches[0].score, 4.8f * 1.5f);
}

TEST (DescribeMatching, ManyEqualScoresKeepTableOrder)
{
    // 40 rules that all match: weights 1, 2 and 3 interleaved, and 2 hits of weight 1 scoring 2.6, so the sort
    // has to move rules past long runs of equal scores.
    const auto scoreOf = [] (int i) { return i % 5 == 4 ? 2.6f : (float)(1 + (i * 7) % 3); };
    std::vector<KeywordRule> table;
    // Every fifth rule holds "tape" and "tap" at weight 1, and "tape" contains both, so it scores
    // 2 × 1 × 1.3 = 2.6. The other rules hold only "tape" and score their own weight.
    for (int i = 0; i < 40; ++i)
        table.push_back (i % 5 == 4 ? KeywordRule{{"tape", "tap"}, {{"mix", 1.0f, 2.0f}}, 1.0f}
                                    : KeywordRule{{"tape"}, {{"mix", 1.0f, 2.0f}}, scoreOf (i)});
    DescriptionEngine engine (table);
    const auto matches = engine.matchRules ("tape");
    ASSERT_EQ (matches.size(), table.size());

    size_t position = 0;
    // Every index has exactly one of these four scores. Walking the scores in descending order,
    // and indices in ascending order within each score, therefore visits all 40 matches in the
    // order the sort must produce.
    for (const float score : {3.0f, 2.6f, 2.0f, 1.0f})
        for (int i = 0; i < 40; ++i)
            if (scoreOf (i) == score)
            {
                EXPECT_EQ (ruleNumberOf (engine, matches[position]), i + 1) << "position " << position;
                EXPECT_FLOAT_EQ (matches[position].score, score) << "position " << position;
                ++position;
            }
}

TEST (DescribeDrawing, SameSeedGivesTheSameSortedTwoDecimalLines)
{
    const juce::String description ("Dark warm vintage tape, fast stutter with a huge cathedral reverb and chorus");
    DescriptionEngine engine;

    // Reseeding with the same value replays the same draws and so gives identical text, while a
    // different seed must change the text for this long description.
    engine.seed (1234);
    const auto first = engine.generateSettingsText (description);
    engine.seed (1234);
    EXPECT_EQ (engine.generateSettingsText (description), first);
    engine.seed (4321);
    EXPECT_NE (engine.generateSettingsText (description), first);

    ASSERT_TRUE (first.endsWith ("\n"));
    const auto lines = settingLines (first);
    ASSERT_GT (lines.size(), 10u);

    for (size_t i = 0; i < lines.size(); ++i)
    {
        EXPECT_TRUE (std::regex_match (lines[i].second.toStdString(), std::regex (R"(-?\d+\.\d\d)")))
            << lines[i].second;
        if (i > 0)
        {
            EXPECT_LT (lines[i - 1].first, lines[i].first); // ascending and one line per id
        }
    }
}

TEST (DescribeDrawing, SelectionDrawsComeFirstOnePerSettingThenOnePerId)
{
    // Which uncertain settings are kept shows the order of the draws; a certain one still costs a draw.
    const std::vector<KeywordRule> table{
        {{"one"}, {{"mix", 10.0f, 20.0f, 0.5f}, {"gateMix", 1.0f, 2.0f}, {"delayMix", 0.0f, 50.0f, 0.5f}}, 1.0f},
        {{"two"}, {{"mix", 30.0f, 40.0f, 0.5f}, {"chorusMix", 5.0f, 5.0f, 0.5f}}, 2.0f},
    };
    // Rule "two" scores higher, so its settings are drawn first: two.mix, chorusMix, one.mix, gateMix, delayMix;
    // then one draw per kept id in ascending order. The first draws of MT19937, each output / 2^32:
    struct Case
    {
        std::uint32_t seed;
        const char* expected;
    };
    const Case cases[] = {
        // 0.417 two.mix kept, 0.997 chorusMix dropped, 0.720 one.mix dropped, 0.933 gateMix, 0.000114 delayMix kept;
        // values: delayMix 0.128 * 50, gateMix 1 + 0.302, mix 30 + 0.999 * 10.
        {1, "delayMix=6.41\ngateMix=1.30\nmix=39.99\n"},
        // 0.436 two.mix, 0.185 chorusMix, 0.026 one.mix, 0.932 gateMix kept, 0.550 delayMix dropped;
        // chorusMix is fixed at 5 (0.948 drawn), gateMix 1 + 0.435, mix averages 30..40 and 10..20: 20 + 0.485 * 10.
        {2, "chorusMix=5.00\ngateMix=1.44\nmix=24.85\n"},
        // 0.551 two.mix dropped, 0.071 chorusMix kept, 0.708 one.mix dropped, 0.840 gateMix, 0.291 delayMix kept;
        // chorusMix 5 (0.121 drawn), delayMix 0.511 * 50, gateMix 1 + 0.569; no mix line.
        {3, "chorusMix=5.00\ndelayMix=25.54\ngateMix=1.57\n"},
    };
    for (const auto& c : cases)
    {
        // "one two" holds one keyword of each rule, so each score is simply that rule's weight:
        // 2.0 for "two" and 1.0 for "one".
        DescriptionEngine engine (table);
        engine.seed (c.seed);
        EXPECT_EQ (engine.generateSettingsText ("one two"), juce::String (c.expected)) << "seed " << c.seed;
    }
}

TEST (DescribeDrawing, SeveralKeptValuesForOneIdAverageTheirRanges)
{
    // Rule 14 with only its certain settings: division values 9 and 12 average to 10.5.
    auto rule = DescriptionEngine().getRules()[13];
    // Only settings with probability 1 are kept: stutterSync, refreshSync, and stutterTimeBpm at 9
    // and at 12. Every kept range has equal ends, so the expected text does not depend on the
    // seed.
    rule.settings.erase (std::remove_if (rule.settings.begin(), rule.settings.end(),
                                         [] (const ParameterSetting& s) { return s.probability < 1.0f; }),
                         rule.settings.end());
    const std::vector<KeywordRule> table{rule};

    DescriptionEngine engine (table);
    engine.seed (7);
    EXPECT_EQ (engine.generateSettingsText ("Triplets!"), "refreshSync=1.00\nstutterSync=1.00\nstutterTimeBpm=10.50\n");
}

TEST (DescribeDrawing, TwoDecimalFormatting)
{
    // Values round to the nearest hundredth, so 9999.996 carries over into 10000.00. A tiny
    // negative keeps its minus sign as -0.00, while negative zero prints as 0.00.
    const std::vector<std::pair<float, juce::String>> cases{
        {212.0f, "212.00"}, {163.27f, "163.27"}, {10.5f, "10.50"},        {0.0f, "0.00"},          {-0.0f, "0.00"},
        {0.004f, "0.00"},   {-0.001f, "-0.00"},  {-12.345678f, "-12.35"}, {9999.996f, "10000.00"}, {0.3f, "0.30"},
    };

    for (const auto& [value, expected] : cases)
    {
        EXPECT_EQ (DescriptionEngine::formatTwoDecimals (value), expected) << value;
    }
}
