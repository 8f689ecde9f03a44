/*
 * Answers, in a single pass over a text, which of a fixed keyword list occur in it. The
 * constructor keeps the distinct keyword characters; rebuild maps their upper case onto a small
 * alphabet of symbols, builds the keyword trie and completes every missing edge from failure
 * links, so each text character costs one table lookup. findIn first rebuilds if the case mapping
 * has changed, then walks the text and marks keywords through the chain of suffix states that end
 * keywords, visiting each state at most once.
 */
#include "KeywordSearch.h"

#include <algorithm>
#include <array>

namespace
{
std::vector<juce::juce_wchar> upperCaseOf (const std::vector<juce::juce_wchar>& characters)
{
    std::vector<juce::juce_wchar> upper;
    upper.reserve (characters.size());
    for (const auto c : characters)
        upper.push_back (juce::CharacterFunctions::toUpperCase (c));
    return upper;
}
} // namespace

KeywordSearch::KeywordSearch (const juce::StringArray& keywordsToFind) : keywords (keywordsToFind)
{
    for (const auto& keyword : keywords)
        for (auto p = keyword.getCharPointer(); !p.isEmpty();)
            keywordCharacters.push_back (p.getAndAdvance());

    // Kept in their own case and deduplicated, so findIn can fold them again and see whether the
    // case mapping still gives what the automaton was built with.
    std::sort (keywordCharacters.begin(), keywordCharacters.end());
    keywordCharacters.erase (std::unique (keywordCharacters.begin(), keywordCharacters.end()), keywordCharacters.end());
    rebuild (upperCaseOf (keywordCharacters));
}

KeywordSearch::Symbol KeywordSearch::symbolOfUpperCase (juce::juce_wchar upper) const noexcept
{
    const auto it = std::lower_bound (symbolUpperCase.begin(), symbolUpperCase.end(), upper);
    // Symbols start at 1 so that 0 can stand for every character in no keyword. Example: with
    // upper cases {A, K, R}, 'K' gives 2 and 'Z' gives 0.
    return it != symbolUpperCase.end() && *it == upper ? static_cast<Symbol> (it - symbolUpperCase.begin()) + 1 : 0;
}

void KeywordSearch::rebuild (std::vector<juce::juce_wchar> upperCaseOfKeywordCharacters) const
{
    builtForUpperCase = std::move (upperCaseOfKeywordCharacters);
    symbolUpperCase = builtForUpperCase;
    std::sort (symbolUpperCase.begin(), symbolUpperCase.end());
    // Two keyword characters, such as one letter in both cases, fold to one upper case and so to
    // one symbol.
    symbolUpperCase.erase (std::unique (symbolUpperCase.begin(), symbolUpperCase.end()), symbolUpperCase.end());
    numSymbols = static_cast<int> (symbolUpperCase.size()) + 1;

    // The trie of the keywords; -1 marks a missing edge until the failure pass fills it.
    const auto width = static_cast<size_t> (numSymbols);
    transitions.assign (width, -1);
    std::vector<std::vector<std::int32_t>> endingHere (1);

    for (int i = 0; i < keywords.size(); ++i)
    {
        size_t state = 0;
        for (auto p = keywords[i].getCharPointer(); !p.isEmpty();)
        {
            const auto edge =
                state * width + (size_t)symbolOfUpperCase (juce::CharacterFunctions::toUpperCase (p.getAndAdvance()));
            if (transitions[edge] < 0)
            {
                transitions[edge] = static_cast<std::int32_t> (endingHere.size());
                // Each new state adds one row of width entries, all missing; a state's number
                // equals its index in endingHere.
                transitions.resize (transitions.size() + width, -1);
                endingHere.emplace_back();
            }
            state = (size_t)transitions[edge];
        }
        // An empty keyword never moves, so it ends at the root and findIn reports it before
        // reading any text.
        endingHere[state].push_back (i);
    }

    const auto numStates = endingHere.size();
    outputsBegin.assign (1, 0);
    outputs.clear();
    for (const auto& ending : endingHere)
    {
        outputs.insert (outputs.end(), ending.begin(), ending.end());
        // outputsBegin gets one entry more than there are states, so state s's keywords are always
        // outputs from outputsBegin[s] up to outputsBegin[s + 1].
        outputsBegin.push_back (static_cast<std::int32_t> (outputs.size()));
    }

    // Breadth first, so a state's failure state (a shorter suffix) is complete before the state itself.
    std::vector<std::int32_t> failure (numStates, 0);
    nextWithOutput.assign (numStates, -1);
    std::vector<size_t> queue{0};

    for (size_t head = 0; head < queue.size(); ++head)
    {
        const auto state = queue[head];
        const auto fail = (size_t)failure[state];

        for (size_t symbol = 0; symbol < width; ++symbol)
        {
            auto& next = transitions[state * width + symbol];
            const auto viaFailure = state == 0 ? 0 : transitions[fail * width + symbol];

            // Symbol 0 has no trie edge anywhere, so it falls back to the root: a character in no
            // keyword restarts the match.
            if (next < 0)
            {
                next = viaFailure;
                continue;
            }

            failure[(size_t)next] = viaFailure;
            const auto hasOutput = outputsBegin[(size_t)viaFailure] != outputsBegin[(size_t)viaFailure + 1];
            // nextWithOutput skips suffix states that end no keyword, so reporting follows only
            // states with outputs.
            nextWithOutput[(size_t)next] = hasOutput ? viaFailure : nextWithOutput[(size_t)viaFailure];
            queue.push_back ((size_t)next);
        }
    }
}

void KeywordSearch::markFoundFrom (int state, std::vector<bool>& found, std::vector<bool>& reported) const
{
    const auto hasOutput = outputsBegin[(size_t)state] != outputsBegin[(size_t)state + 1];

    // A state already reported has had its whole suffix chain reported too.
    for (auto s = hasOutput ? state : nextWithOutput[(size_t)state]; s >= 0 && !reported[(size_t)s];
         s = nextWithOutput[(size_t)s])
    {
        reported[(size_t)s] = true;
        for (auto i = outputsBegin[(size_t)s]; i < outputsBegin[(size_t)s + 1]; ++i)
            found[(size_t)outputs[(size_t)i]] = true;
    }
}

std::vector<bool> KeywordSearch::findIn (const juce::String& text) const
{
    if (auto upper = upperCaseOf (keywordCharacters); upper != builtForUpperCase)
        rebuild (std::move (upper));

    // Built per call from the current case mapping, so ASCII characters skip the binary search in
    // symbolOfUpperCase.
    std::array<Symbol, 128> asciiSymbol{};
    for (juce::juce_wchar c = 0; c < 128; ++c)
        asciiSymbol[(size_t)c] = symbolOfUpperCase (juce::CharacterFunctions::toUpperCase (c));

    std::vector<bool> found ((size_t)keywords.size(), false);
    std::vector<bool> reported (nextWithOutput.size(), false);
    markFoundFrom (0, found, reported); // empty keywords

    const auto width = (size_t)numSymbols;
    std::int32_t state = 0;

    for (auto p = text.getCharPointer();;)
    {
        const auto c = p.getAndAdvance();
        if (c == 0)
            break;

        const auto symbol = static_cast<std::uint32_t> (c) < 128
                                ? asciiSymbol[(size_t)c]
                                : symbolOfUpperCase (juce::CharacterFunctions::toUpperCase (c));
        state = transitions[(size_t)state * width + (size_t)symbol];

        if (!reported[(size_t)state])
            markFoundFrom (state, found, reported);
    }

    return found;
}
