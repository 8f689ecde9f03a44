#include "DescriptionEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>

namespace
{
std::u32string upperCase (const juce::String& text)
{
    std::u32string folded;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        folded += (char32_t)juce::CharacterFunctions::toUpperCase (p.getAndAdvance());
    return folded;
}

/** Normalisation spelled out: lower case, each mark replaced by a space, pairs of spaces halved until none is
    left, white space trimmed. */
juce::String referenceNormalised (const juce::String& description)
{
    auto text = description.toLowerCase();
    for (const auto* mark : {",", ".", "!", "?", ";", ":"})
        text = text.replace (mark, " ");
    while (text.contains ("  "))
        text = text.replace ("  ", " ");
    return text.trim();
}

/** Matching spelled out: each keyword searched on its own in the text, both folded to upper case character by
    character; a rule scores its weight per hit, raised by 0.3 per hit after the first; stable sort by score. */
std::vector<DescriptionEngine::RuleMatch> referenceMatches (const std::vector<KeywordRule>& rules,
                                                            const juce::String& normalisedText)
{
    const auto text = upperCase (normalisedText);
    std::vector<DescriptionEngine::RuleMatch> matches;

    for (const auto& rule : rules)
    {
        int hits = 0;
        float sum = 0.0f;
        for (const auto& keyword : rule.keywords)
            if (text.find (upperCase (keyword)) != std::u32string::npos)
            {
                ++hits;
                sum += rule.weight;
            }
        if (hits > 0)
            matches.push_back ({&rule, sum * (static_cast<float> (hits - 1) * 0.3f + 1.0f)});
    }

    std::stable_sort (matches.begin(), matches.end(), [] (const auto& a, const auto& b) { return a.score > b.score; });
    return matches;
}

void expectSameMatches (const DescriptionEngine& engine, const juce::String& description)
{
    const auto normalised = DescriptionEngine::normaliseDescription (description);
    EXPECT_EQ (normalised, referenceNormalised (description)) << description.substring (0, 80);
    const auto expected = referenceMatches (engine.getRules(), referenceNormalised (description));
    const auto actual = engine.matchRules (normalised);

    ASSERT_EQ (actual.size(), expected.size()) << description.substring (0, 80);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (actual[i].rule, expected[i].rule) << "position " << i << " of " << description.substring (0, 80);
        EXPECT_EQ (actual[i].score, expected[i].score) << "position " << i << " of " << description.substring (0, 80);
    }
}

/** Runs check under the plain C locale and, where the system has it, under C.UTF-8, whose case mapping also folds
    letters beyond ASCII ("ſ" to "S", "ı" to "I"); the locale in force before is restored. */
template <typename Check> void underEachLocale (Check check)
{
    const std::string previous = std::setlocale (LC_ALL, nullptr);
    for (const char* locale : {"C", "C.UTF-8"})
    {
        if (std::setlocale (LC_ALL, locale) == nullptr)
            continue;
        SCOPED_TRACE (locale);
        check();
    }
    std::setlocale (LC_ALL, previous.c_str());
}

/** Pieces of the table's keywords, cut at random and joined by random separators: near misses and overlaps. */
juce::String keywordFragments (const std::vector<KeywordRule>& rules, int seed, int pieces)
{
    juce::Random random (seed);
    const juce::StringArray separators{"", " ", "-", ", ", "x", "\n", "é", "!"};
    juce::String text;

    for (int i = 0; i < pieces; ++i)
    {
        const auto& keywords = rules[(size_t)random.nextInt ((int)rules.size())].keywords;
        const auto& keyword = keywords[random.nextInt (keywords.size())];
        const int start = random.nextInt (keyword.length());
        const auto piece = keyword.substring (start, start + 1 + random.nextInt (keyword.length() - start));
        text << (random.nextBool() ? piece.toUpperCase() : piece) << separators[random.nextInt (separators.size())];
    }
    return text;
}
} // namespace

TEST (DescribeKeywordSearch, NormalisesAndMatchesAsSpelledOutOverTrickyDescriptions)
{
    DescriptionEngine engine;
    juce::String everyKeyword, everyKeywordCutShort;
    for (const auto& rule : engine.getRules())
        for (const auto& keyword : rule.keywords)
        {
            everyKeyword << keyword;
            everyKeywordCutShort << keyword.dropLastCharacters (1) << "|";
        }

    const juce::StringArray descriptions{
        "",
        " ,.!?;: ",
        "a ,, b  .  ! c",
        juce::String::fromUTF8 ("\t\xe2\x80\x83 Warm\xc2\xa0tape \n"), // em space and no-break space
        "Triplets, please.",
        "triplet",
        "slow slow SLOW slow, very slow",
        "sMoOtH, DARK; warm: bold!",
        "laid\nback laid\tback laid,back",
        "half-time half time halftime double-time",
        "reel-to-reel reel to reel 160 bpm 140bpm",
        "micro tiny tripl",
        juce::String::fromUTF8 ("café crème brûlée über wärm"),
        juce::String::fromUTF8 ("ſlow ſmooth ſtutter"),
        juce::String::fromUTF8 ("fıre ıce DIRTY"),
        juce::String::fromUTF8 ("\xe2\x84\xaaick \xe2\x84\xaa\xe2\x84\xaa"), // Kelvin signs, lower case "k"
        juce::String::fromUTF8 ("ＷＡＲＭ 🔥 warm 🔥 тёплый 暖かい"),
        everyKeyword,
        everyKeywordCutShort,
        keywordFragments (engine.getRules(), 1, 400),
        keywordFragments (engine.getRules(), 2, 400),
        keywordFragments (engine.getRules(), 3, 2000),
    };

    underEachLocale (
        [&]
        {
            for (const auto& description : descriptions)
                expectSameMatches (engine, description);
        });
}

TEST (DescribeKeywordSearch, AnyTableMatchesAsTheKeywordByKeywordSearch)
{
    // Keywords the factory table never holds: empty (found in every text), upper case, beyond ASCII, one inside
    // another, and one rule holding the same keyword twice.
    const std::vector<KeywordRule> table{
        {{"aa", "aaa", "a-a"}, {{"mix", 1.0f, 2.0f}}, 1.0f},
        {{juce::String::fromUTF8 ("Café"), juce::String::fromUTF8 ("ÉTÉ")}, {{"mix", 1.0f, 2.0f}}, 2.0f},
        {{juce::String::fromUTF8 ("ß"), "ss", "ss"}, {{"mix", 1.0f, 2.0f}}, 1.5f},
        {{"", "zz"}, {{"mix", 1.0f, 2.0f}}, 0.7f},
    };
    DescriptionEngine engine (table);

    underEachLocale (
        [&]
        {
            for (const auto* description :
                 {"", "aaaa", "a-aa", "A-A", "cafe CAFÉ", "café", "été", "straße", "STRASSE", "zz a", "ẞ"})
                expectSameMatches (engine, juce::String::fromUTF8 (description));
        });
}
