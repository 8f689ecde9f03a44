#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** Finds which of a fixed list of keywords occur in a text, all of them in one pass over the text (an Aho-Corasick
    automaton). Characters compare as juce::String::containsIgnoreCase compares them, folded to upper case with the
    C library's current case mapping; a keyword is found anywhere, also inside a word or overlapping another one.
    One thread at a time: a search may rebuild the automaton. */
class KeywordSearch
{
public:
    /** Prepares the search for these keywords, in this order. */
    explicit KeywordSearch (const juce::StringArray& keywords);

    /** One flag per keyword, in the order given: whether it occurs in text. An empty keyword occurs in any text. */
    std::vector<bool> findIn (const juce::String& text) const;

private:
    using Symbol = int; // a character class: 0 for a character that is in no keyword

    void rebuild (std::vector<juce::juce_wchar> upperCaseOfKeywordCharacters) const;
    Symbol symbolOfUpperCase (juce::juce_wchar upper) const noexcept;
    void markFoundFrom (int state, std::vector<bool>& found, std::vector<bool>& reported) const;

    juce::StringArray keywords;
    std::vector<juce::juce_wchar> keywordCharacters; // sorted, each once

    // The automaton depends on the case mapping, which a host may change with the locale: it is rebuilt whenever
    // the upper case of the keywords' characters differs from the one it was built with.
    mutable std::vector<juce::juce_wchar> builtForUpperCase;
    mutable std::vector<juce::juce_wchar> symbolUpperCase; // sorted: the upper case that symbol i + 1 stands for
    mutable int numSymbols = 1;
    mutable std::vector<std::int32_t> transitions;    // state * numSymbols + symbol -> next state
    mutable std::vector<std::int32_t> outputsBegin;   // keywords ending at state s: outputs[outputsBegin[s] ..
    mutable std::vector<std::int32_t> outputs;        // .. outputsBegin[s + 1]]
    mutable std::vector<std::int32_t> nextWithOutput; // the longest proper suffix state that ends keywords, or -1
};
