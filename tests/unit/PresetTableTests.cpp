/*
 * Checks the compiled-in factory preset table against its stored texts. It covers row names, one
 * shared table when first use comes from two threads, and the exact bytes of each text in one of
 * two forms. It also checks values against each parameter's range, particular rows value by value,
 * and that titles name modules whose mix is raised. The helpers split a text into PARAM lines,
 * checking each line's exact form as they go, and map ids to values so tests can compare them with
 * parameterTable defaults.
 */
#include "FactoryPresets.h"
#include "ParameterTable.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <thread>

namespace
{
// Headers of the two stored forms: the long one carries an encoding and a blank line, the short
// one neither.
constexpr const char* longHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMETERS>\r\n";
constexpr const char* shortHeader = "<?xml version=\"1.0\" ?>\r\n<PARAMETERS>\r\n";

// Rows 0 to 109 and 250 to 260 use the long form; rows 110 to 249 use the short one.
bool isLongForm (int row) { return row < 110 || row >= 250; }
// Rows 77 to 109 and 250 to 260 end with a currentPresetIndex line: 33 + 11 = 44 rows.
bool carriesPresetIndex (int row) { return (row >= 77 && row < 110) || row >= 250; }

struct ParamLine
{
    juce::String id, value;
};

/** The PARAM lines of a text, checking that each has exactly the stored form; the header is stripped first. */
std::vector<ParamLine> readParamLines (int row, const juce::String& body)
{
    std::vector<ParamLine> lines;
    // Splitting on LF alone leaves the CR of each CRLF on its line, which is checked and dropped
    // below. The empty piece after a final line end and the closing tag are skipped.
    auto rows = juce::StringArray::fromTokens (body, "\n", "");
    for (auto& line : rows)
    {
        if (line.isEmpty() || line.trimEnd() == "</PARAMETERS>")
            continue;
        EXPECT_TRUE (line.endsWithChar ('\r')) << row << ": " << line;
        line = line.dropLastCharacters (1);
        // The id and value are cut out and the line is rebuilt from them with a two-space indent,
        // so any extra attribute, spacing or quoting fails the comparison.
        const auto id = line.fromFirstOccurrenceOf ("id=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
        const auto value =
            line.fromFirstOccurrenceOf ("value=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
        EXPECT_EQ (line, "  <PARAM id=\"" + id + "\" value=\"" + value + "\"/>") << row;
        lines.push_back ({id, value});
    }
    return lines;
}

/** The parameter ids but currentPresetIndex, sorted by code point. */
std::vector<juce::String> sortedIds()
{
    // currentPresetIndex is left out because, where a text has it, it comes last after the sorted
    // ids.
    std::vector<const char*> ids;
    for (const auto& info : parameterTable)
        if (std::strcmp (info.id, "currentPresetIndex") != 0)
            ids.push_back (info.id);
    // strcmp orders by byte value, so upper-case letters sort before lower-case ones.
    std::sort (ids.begin(), ids.end(), [] (const char* a, const char* b) { return std::strcmp (a, b) < 0; });
    return {ids.begin(), ids.end()};
}

/** The value of every parameter in one factory text, by id. */
std::map<juce::String, juce::String> valuesOf (int row)
{
    const auto& record = getFactoryPresetTable()[row];
    // Built from xmlSize bytes, not from a terminator. Cutting after "<PARAMETERS>\r\n" suits both
    // headers, and a repeated id keeps its last value.
    const auto text = juce::String::fromUTF8 (record.xmlText, record.xmlSize);
    std::map<juce::String, juce::String> values;
    for (const auto& line : readParamLines (row, text.fromFirstOccurrenceOf ("<PARAMETERS>\r\n", false, false)))
        values[line.id] = line.value;
    return values;
}

// The id must be one that findParameterIndex knows.
float defaultOf (const juce::String& id) { return parameterTable[(size_t)findParameterIndex (id)].defaultValue; }
} // namespace

TEST (FactoryPresetTable, RowsRunFromClassicEighthsToTastefulVinylNoise)
{
    const auto* table = getFactoryPresetTable();
    EXPECT_STREQ (table[0].name, "1-Classic Eighths");
    EXPECT_STREQ (table[40].name, "41-LP Sweep");
    EXPECT_STREQ (table[92].name, "93-Presence Bliss");
    EXPECT_STREQ (table[260].name, "261-Tasteful Vinyl Noise");

    std::set<juce::String> names;
    for (int row = 0; row < numFactoryPresets; ++row)
    {
        const juce::String name (juce::CharPointer_UTF8 (table[row].name));
        // Each name starts with its row number plus one and a hyphen; row 92, for example, is
        // "93-Presence Bliss".
        EXPECT_TRUE (name.startsWith (juce::String (row + 1) + "-")) << name;
        names.insert (name);
    }
    // The set is as large as the table only if no two full names are equal.
    EXPECT_EQ (names.size(), (size_t)numFactoryPresets); // titles repeat, full names do not
}

TEST (FactoryPresetTable, FirstUseFromTwoThreadsSeesOneCompleteTable)
{
    // Each thread writes its own slot, so the joins alone order the writes before the checks.
    const FactoryPresetRecord* seen[2]{};
    std::thread a ([&] { seen[0] = getFactoryPresetTable(); });
    std::thread b ([&] { seen[1] = getFactoryPresetTable(); });
    a.join();
    b.join();
    // Both threads must get the same table, and every row must already have its text.
    EXPECT_EQ (seen[0], seen[1]);
    for (int row = 0; row < numFactoryPresets; ++row)
        ASSERT_NE (seen[1][row].xmlText, nullptr) << row;
}

TEST (FactoryPresetTexts, EveryTextHasItsStoredFormToTheByte)
{
    const auto* table = getFactoryPresetTable();
    const auto ids = sortedIds();
    // That is 278 parameters less currentPresetIndex; in byte order, bitcrusherBit comes first and
    // vinylOutputRange last.
    ASSERT_EQ (ids.size(), 277u);
    ASSERT_EQ (ids.front(), "bitcrusherBit");
    ASSERT_EQ (ids.back(), "vinylOutputRange");

    int smallest = std::numeric_limits<int>::max(), largest = 0, withPresetIndex = 0;
    for (int row = 0; row < numFactoryPresets; ++row)
    {
        SCOPED_TRACE (table[row].name);
        const auto& record = table[row];
        // xmlSize must equal strlen, so no text holds a zero byte and no size counts the
        // terminator.
        ASSERT_EQ (record.xmlSize, (int)std::strlen (record.xmlText));
        smallest = std::min (smallest, record.xmlSize);
        largest = std::max (largest, record.xmlSize);

        const juce::String text (juce::CharPointer_UTF8 (record.xmlText));
        const auto longForm = isLongForm (row);
        const auto* header = longForm ? longHeader : shortHeader;
        ASSERT_TRUE (text.startsWith (header));
        // Form A ends with a line end after the closing tag, form B right at it.
        ASSERT_TRUE (text.endsWith (longForm ? "\r\n</PARAMETERS>\r\n" : "\r\n</PARAMETERS>"));

        const auto lines = readParamLines (row, text.substring ((int)std::strlen (header)));

        // One PARAM line per sorted id, in that order, plus the trailing currentPresetIndex line
        // where the row carries one.
        const auto expectedLines = ids.size() + (carriesPresetIndex (row) ? 1u : 0u);
        ASSERT_EQ (lines.size(), expectedLines);
        for (size_t i = 0; i < ids.size(); ++i)
            ASSERT_EQ (lines[i].id, ids[i]) << i;
        if (carriesPresetIndex (row))
        {
            ++withPresetIndex;
            EXPECT_EQ (lines.back().id, "currentPresetIndex");
            // Only row 92 holds a real index, 90.0; every other row that carries the line holds
            // -1.0.
            EXPECT_EQ (lines.back().value, row == 92 ? "90.0" : "-1.0");
        }

        // Example of the two forms: 0.71 stored as a float reads "0.7099999785423279" in the long
        // form and "0.71" in the short one.
        for (const auto& line : lines)
        {
            const auto& info = parameterTable[(size_t)findParameterIndex (line.id)];
            const auto value = line.value.getDoubleValue();
            // Each value has a decimal point, whole numbers included, as in "1.0".
            EXPECT_TRUE (line.value.containsChar ('.')) << line.id << "=" << line.value;
            EXPECT_GE ((float)value, info.min) << line.id;
            EXPECT_LE ((float)value, info.max) << line.id;
            if (longForm) // a 32-bit value printed as JUCE prints a double
                EXPECT_EQ (line.value, juce::var ((double)(float)value).toString()) << line.id;
            else // at most two decimals, never an exponent
                EXPECT_TRUE (!line.value.containsChar ('e') &&
                             line.value.fromFirstOccurrenceOf (".", false, false).length() <= 2)
                    << line.id << "=" << line.value;
        }

        // Beyond its exact text, each must still parse as XML with a PARAMETERS root.
        const auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("PARAMETERS"));
    }
    // Exact sizes in bytes, so a change to any text shows here.
    EXPECT_EQ (smallest, 12319);
    EXPECT_EQ (largest, 14543);
    EXPECT_EQ (withPresetIndex, 44);
}

TEST (FactoryPresetTexts, PagesSyncsAndFreeStutterTimes)
{
    std::map<int, int> pages;
    std::vector<int> freeStutter;
    for (int row = 0; row < numFactoryPresets; ++row)
    {
        auto values = valuesOf (row);
        // Tallies rows per page. refreshSync must be 1.0 in every row, and stutterSync must be
        // either 0.0 or 1.0.
        ++pages[values["pageNum"].getIntValue()];
        EXPECT_EQ (values["refreshSync"], "1.0") << row;
        if (values["stutterSync"] == "0.0")
            freeStutter.push_back (row);
        else
            EXPECT_EQ (values["stutterSync"], "1.0") << row;
    }
    // The page counts sum to 261, one per row.
    const std::map<int, int> expectedPages{{1, 172}, {2, 28}, {3, 27}, {4, 19}, {5, 1}, {6, 5}, {7, 7}, {8, 2}};
    EXPECT_EQ (pages, expectedPages);
    // Only rows 1, 7 and 8 use a free stutter time; their values follow.
    EXPECT_EQ (freeStutter, (std::vector<int>{1, 7, 8}));
    EXPECT_EQ (valuesOf (1)["stutterTimeFree"], "33.0");
    EXPECT_EQ (valuesOf (7)["stutterTimeFree"], "23.0");
    EXPECT_EQ (valuesOf (8)["stutterTimeFree"], "5.0");
}

TEST (FactoryPresetTexts, TellingRowsHoldExactlyTheirValues)
{
    struct Row
    {
        int row;
        std::map<juce::String, juce::String> values; // a pair a/aRange is listed twice
    };
    // Rows drawn from both forms and both header groups: 0, 1, 11, 21 and 40 are long without an
    // index line, 92 is long with index 90, 110 is short, and 250 is long with -1.
    const Row rows[] = {
        {0, {{"stutterTimeBpm", "13.0"}, {"stutterTimeFree", "23.0"}}},
        {1, {{"stutterSync", "0.0"}, {"stutterTimeFree", "33.0"}, {"refreshTimeBpm", "12.0"}}},
        {11,
         {{"gateMix", "100.0"},
          {"gateMixRange", "100.0"},
          {"gateThreshold", "-12.00000095367432"},
          {"gateThresholdRange", "-12.00000095367432"},
          {"stutterTimeBpm", "13.0"}}},
        {21, {{"sidechainMix", "100.0"}, {"sidechainMixRange", "100.0"}, {"stutterTimeBpm", "16.0"}}},
        {40,
         {{"lopassMix", "100.0"},
          {"lopassMixRange", "100.0"},
          {"lopassFreq", "20.0"},
          {"lopassFreqRange", "2715.35546875"},
          {"hipassFreq", "200.0"},
          {"hipassFreqRange", "200.0"},
          {"hipassMix", "100.0"},
          {"hipassMixRange", "100.0"},
          {"stutterTimeBpm", "21.0"},
          {"refreshTimeBpm", "21.0"},
          {"pageNum", "2.0"}}},
        {92,
         {{"exciterFreq", "2000.0"},
          {"exciterFreqRange", "2000.0"},
          {"exciterMix", "75.0"},
          {"exciterMixRange", "75.0"},
          {"stutterTimeBpm", "16.0"},
          {"pageNum", "3.0"},
          {"currentPresetIndex", "90.0"}}},
        {110, {{"stutterTimeBpm", "18.0"}, {"refreshTimeBpm", "18.0"}}},
        {250,
         {{"lopassFreq", "800.0"},
          {"lopassFreqRange", "800.0"},
          {"lopassMix", "100.0"},
          {"lopassMixRange", "100.0"},
          {"lofiDegrade", "91.84999847412109"},
          {"lofiDegradeRange", "91.84999847412109"},
          {"lofiMix", "5.0"},
          {"lofiMixRange", "5.0"},
          {"pageNum", "4.0"},
          {"currentPresetIndex", "-1.0"}}},
    };

    for (const auto& expected : rows)
    {
        SCOPED_TRACE (getFactoryPresetTable()[expected.row].name);
        const auto longForm = isLongForm (expected.row);
        auto quirks = expected.values;
        // These values sit off their defaults in every row: both Q controls and their twins at
        // 0.71 as a float, and input and output at a tiny negative value in the long form or 0.0
        // in the short. They are set after the listed values.
        for (auto id : {"lopassQ", "lopassQRange", "hipassQ", "hipassQRange"})
            quirks[id] = longForm ? "0.7099999785423279" : "0.71";
        quirks["input"] = quirks["output"] = longForm ? "-5.364418029785156e-7" : "0.0";

        for (const auto& [id, value] : valuesOf (expected.row))
        {
            if (const auto listed = quirks.find (id); listed != quirks.end())
                EXPECT_EQ (value, listed->second) << id;
            else
                EXPECT_EQ ((float)value.getDoubleValue(), defaultOf (id)) << id << " is not at its default";
        }
    }
}

TEST (FactoryPresetTexts, TitlesNameModulesThatAreSwitchedOn)
{
    // A preset sounds like its title: every module its title names has its start mix raised.
    const std::pair<const char*, const char*> words[] = {
        {"Gate", "gate"},
        {"Sidechain", "sidechain"},
        {"Fade", "fade"},
        {"LP", "lopass"},
        {"Lowpass", "lopass"},
        {"HP", "hipass"},
        {"Highpass", "hipass"},
        {"Phone", "telephone"},
        {"Saturation", "saturation"},
        {"Distort", "distortion"},
        {"Heavy Drive", "distortion"},
        {"Exciter", "exciter"},
        {"Air", "exciter"},
        {"Crush", "bitcrusher"},
        {"Lo-fi", "lofi"},
        {"Degrade", "lofi"},
        {"Vinyl", "vinyl"},
        {"Vibrato", "vibrato"},
        {"Tremolo", "tremolo"},
        {"Tape", "tapesim"},
        {"Chorus", "chorus"},
        {"Flanger", "flanger"},
        {"Phaser", "phaser"},
        {"Delay", "delay"},
        {"Reverb", "reverb"},
    };
    const auto* table = getFactoryPresetTable();
    int named = 0;
    for (int row = 0; row < numFactoryPresets; ++row)
    {
        const juce::String name (juce::CharPointer_UTF8 (table[row].name));
        auto values = valuesOf (row);
        // A word counts as a case-sensitive substring of the name, so one title may name several
        // modules.
        for (const auto& [word, module] : words)
        {
            if (!name.contains (word))
                continue;
            ++named;
            // The module's plain Mix parameter, such as exciterMix, must be above 0.
            EXPECT_GT (values[juce::String (module) + "Mix"].getDoubleValue(), 0.0) << name << " needs " << module;
        }
    }
    // More than 200 matches keeps the word list in step with the titles it is meant to check.
    EXPECT_GT (named, 200);
}
