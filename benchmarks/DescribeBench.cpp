#include "DescriptionEngine.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
enum TextKind
{
    sentence,         // a typed description, repeated to the length asked
    randomCharacters, // printable ASCII, punctuation and spaces included
    twoLetterWords,   // "ab cd ef ...": many short near-misses for every keyword
};

juce::String makeDescription (int kind, int bytes)
{
    const std::string typed = "Dark warm tape stutter, fast triplets";
    juce::Random random (7);
    std::string text;
    text.reserve ((size_t)bytes);

    while ((int)text.size() < bytes)
    {
        if (kind == sentence)
            text += typed;
        else if (kind == randomCharacters)
            text += (char)(32 + random.nextInt (95));
        else
        {
            text += (char)('a' + random.nextInt (26));
            text += (char)('a' + random.nextInt (26));
            text += ' ';
        }
    }

    text.resize ((size_t)bytes);
    return juce::String::fromUTF8 (text.data(), (int)text.size());
}

void setLabel (benchmark::State& state)
{
    static const char* const names[] = {"sentence", "randomCharacters", "twoLetterWords"};
    state.SetLabel (names[state.range (0)]);
    state.SetBytesProcessed ((int64_t)state.iterations() * state.range (1));
}

// What "Generate" costs on the message thread before the values are applied: normalising, matching every rule's
// keywords and drawing the values.
void describe (benchmark::State& state)
{
    const auto description = makeDescription ((int)state.range (0), (int)state.range (1));
    DescriptionEngine engine;
    engine.seed (1);

    for (auto _ : state)
        benchmark::DoNotOptimize (engine.generateSettingsText (description));

    setLabel (state);
}

// The yardstick: the text folded to lower case once, then one std::string::find per keyword of the table.
void describeKeywordsByStringFind (benchmark::State& state)
{
    const auto text = makeDescription ((int)state.range (0), (int)state.range (1)).toLowerCase().toStdString();
    std::vector<std::string> keywords;
    for (const auto& rule : keywordRules())
        for (const auto& keyword : rule.keywords)
            keywords.push_back (keyword.toStdString());

    for (auto _ : state)
    {
        int found = 0;
        for (const auto& keyword : keywords)
            found += text.find (keyword) != std::string::npos ? 1 : 0;
        benchmark::DoNotOptimize (found);
    }

    setLabel (state);
}

void textSizes (benchmark::internal::Benchmark* bench)
{
    bench->ArgNames ({"kind", "bytes"})->Unit (benchmark::kMillisecond);
    bench->Args ({sentence, 37});
    for (const auto kind : {randomCharacters, twoLetterWords})
        for (const auto bytes : {75000, 1000000})
            bench->Args ({kind, bytes});
}
} // namespace

BENCHMARK (describe)->Apply (textSizes);
BENCHMARK (describeKeywordsByStringFind)->Apply (textSizes);
