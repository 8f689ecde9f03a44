/*
 * Checks the plug-in's parameter layout as a host sees it through a constructed
 * BNKelvaneAudioProcessor. It covers the ids, names, ranges and defaults of sampled rows, the
 * follow choices, the pairing of each control with its Range twin, and the logarithmic mapping. It
 * also covers clamping and snapping, and what becomes of values that are not finite. The last test
 * exercises findParameterIndex on its own under an AllocationGuard. Each fixture test gets a fresh
 * processor, so values set in one test never carry into another.
 */
#include "AllocationGuard.h"
#include "ParameterLayout.h"
#include "ParameterTable.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

namespace
{
// One expected parameter row: its position in the host's list, its id and display name, the plain
// ends of its range, and its plain default.
struct ExpectedRow
{
    int index;
    const char* id;
    const char* name;
    float min, max, defaultValue;
};

// Rows sampled from the published parameter list: globals, the first rows of module blocks, log and choice rows.
const ExpectedRow expectedRows[] = {
    {0, "currentPresetIndex", "Current Preset Index", -1, 1000, -1},
    {1, "pageNum", "Page Num", 1, 8, 1},
    {2, "input", "Input", -24, 24, 0},
    {3, "mix", "Mix", 0, 100, 100},
    {4, "output", "Output", -24, 24, 0},
    {5, "stutterSync", "Stutter Sync", 0, 1, 1},
    {6, "stutterTimeFree", "Stutter Time Free", 5, 10000, 375},
    {7, "stutterTimeBpm", "Stutter Time BPM", 0, 22, 14},
    {8, "refreshSync", "Refresh Sync", 0, 1, 1},
    {9, "refreshTimeFree", "Refresh Time Free", 5, 10000, 500},
    {10, "refreshTimeBpm", "Refresh Time BPM", 0, 22, 16},
    {11, "gateFollow", "Gate Follow", 0, 2, 0},
    {12, "gateThreshold", "Gate Threshold", -60, 0, -30},
    {13, "gateThresholdRange", "Gate Threshold Range", -60, 0, -30},
    {25, "sidechainVol", "Sidechain Volume", -60.1f, 0, 0},
    {35, "fadeVol", "Fade Volume", -60.1f, 0, 0},
    {44, "lopassFollow", "Lopass Follow", 0, 2, 0},
    {45, "lopassFreq", "Lopass Frequency", 20, 18000, 8000},
    {46, "lopassFreqRange", "Lopass Frequency Range", 20, 18000, 8000},
    {57, "hipassFreq", "Hipass Frequency", 20, 18000, 80},
    {69, "telephonePeak", "Telephone Peak", 0, 100, 50},
    {78, "saturationDrive", "Saturation Drive", 0, 100, 0},
    {89, "distortionDrive", "Distortion Drive", 0, 100, 0},
    {100, "exciterFreq", "Exciter Frequency", 1000, 20000, 5000},
    {111, "bitcrusherBit", "Bitcrusher Bit", 1, 16, 16},
    {120, "lofiDegrade", "Lofi Degrade", 0, 100, 0},
    {129, "vinylAge", "Vinyl Age", 0, 100, 50},
    {138, "vibratoRate", "Vibrato Rate", 0.1f, 10, 1},
    {149, "tremoloSpeed", "Tremolo Speed", 0.1f, 20, 4},
    {160, "tapesimWow", "Tapesim Wow", 0, 100, 25},
    {171, "chorusDepth", "Chorus Depth", 0, 100, 30},
    {182, "flangerDepth", "Flanger Depth", 0, 100, 25},
    {195, "phaserDepth", "Phaser Depth", 0, 100, 25},
    {207, "deesserFreq", "Deesser Frequency", 1000, 10000, 5000},
    {218, "delayTime", "Delay Time", 10, 2000, 250},
    {225, "delayPingPongDirection", "Delay Ping Pong Direction", 0, 1, 0},
    {231, "reverbTail", "Reverb Tail", 0.1f, 20, 2},
    {235, "reverbPreDelay", "Reverb Pre-Delay", 0, 250, 0},
    {244, "spreadWidth", "Spread Width", 0, 100, 100},
    {253, "compressorThreshold", "Compressor Threshold", -60, 0, -12},
    {267, "limiterFollow", "Limiter Follow", 0, 2, 0},
    {268, "limiterThreshold", "Limiter Threshold", -24, 0, -3},
    {276, "limiterOutput", "Limiter Output", -24, 24, 0},
    {277, "limiterOutputRange", "Limiter Output Range", -24, 24, 0},
};

// Owns one processor; each check reads it either through the host-facing parameter list or through
// its apvts.
class ParameterLayoutTest : public ::testing::Test
{
protected:
    BNKelvaneAudioProcessor processor;

    // Looks a parameter up by its position in the host's list. The cast result is dereferenced
    // directly, so every parameter the processor exposes must be a RangedAudioParameter.
    juce::RangedAudioParameter& parameterAt (int index)
    {
        return *dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
    }
};
} // namespace

TEST_F (ParameterLayoutTest, HostSeesTheSampledRowsInOrder)
{
    // Asserted before the loop so a shorter list stops the test instead of indexing past its end;
    // the largest sampled index is 277.
    ASSERT_EQ (processor.getParameters().size(), 278);
    for (const auto& row : expectedRows)
    {
        SCOPED_TRACE (row.id);
        auto& parameter = parameterAt (row.index);
        EXPECT_EQ (parameter.getParameterID(), row.id);
        // Allowing up to 100 characters is long enough that no expected name is cut short.
        EXPECT_EQ (parameter.getName (100), row.name);
        const auto& range = parameter.getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.min);
        EXPECT_FLOAT_EQ (range.end, row.max);
        // getDefaultValue is normalised, so it is mapped back to plain units before it is compared
        // with the row's plain default.
        EXPECT_FLOAT_EQ (parameter.convertFrom0to1 (parameter.getDefaultValue()), row.defaultValue);
        // Straight after construction, with nothing set, the raw atomic the engine reads must
        // already hold the plain default.
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (row.id)->load(), row.defaultValue);
    }
}

TEST_F (ParameterLayoutTest, FollowChoicesOfferTheThreeModes)
{
    // Each of the three follow selectors must be a choice parameter with the same three entries,
    // starting on the first, Stutter.
    for (const char* id : {"gateFollow", "reverbFollow", "limiterFollow"})
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter (id));
        ASSERT_NE (choice, nullptr) << id;
        EXPECT_EQ (choice->choices, (juce::StringArray{"Stutter", "Refresh", "Inactive"}));
        EXPECT_EQ (choice->getIndex(), 0);
    }
}

TEST_F (ParameterLayoutTest, TwinsShareTheirControlsRangeAndDefault)
{
    // Each Range parameter is assumed to sit directly after its control in the host's list, so it
    // is compared with the entry one before it.
    int twins = 0;
    for (int i = 0; i < processor.getParameters().size(); ++i)
    {
        auto& parameter = parameterAt (i);
        if (!parameter.getParameterID().endsWith ("Range"))
            continue;
        ++twins;
        auto& control = parameterAt (i - 1);
        SCOPED_TRACE (parameter.getParameterID());
        // The twin's id and name are the control's with "Range" and " Range" appended, as for
        // lopassFreq and lopassFreqRange at indices 45 and 46.
        EXPECT_EQ (control.getParameterID() + "Range", parameter.getParameterID());
        EXPECT_EQ (control.getName (100) + " Range", parameter.getName (100));
        EXPECT_EQ (control.getNormalisableRange().start, parameter.getNormalisableRange().start);
        EXPECT_EQ (control.getNormalisableRange().end, parameter.getNormalisableRange().end);
        // Defaults are compared in normalised form; with equal range ends, this also means equal
        // plain defaults.
        EXPECT_EQ (control.getDefaultValue(), parameter.getDefaultValue());
    }
    // Worked count: 118 controls, plus their 118 twins, plus the seven unpaired ids below make the
    // 243 module controls.
    EXPECT_EQ (twins, 118); // 243 module controls, seven of them without a twin

    // These are the seven controls without a twin; asking the apvts for their Range id must give
    // null.
    for (const char* id : {"sidechainShape", "fadeCurve", "lopassSlope", "hipassSlope", "phaserOrder", "delayPingPong",
                           "delayPingPongDirection"})
        EXPECT_EQ (processor.apvts.getParameter (juce::String (id) + "Range"), nullptr) << id;
}

TEST_F (ParameterLayoutTest, LogarithmicRangesFollowTheExponentialMapping)
{
    // lopassFreq runs from 20 to 18000. The midpoint maps to the geometric mean sqrt(20 × 18000) =
    // 600, and 8000 maps to ln(8000/20) / ln(18000/20) = ln 400 / ln 900 ≈ 0.8808. Both ends must
    // map exactly.
    auto& lopass = *processor.apvts.getParameter ("lopassFreq");
    EXPECT_NEAR (lopass.convertFrom0to1 (0.5f), 600.0f, 0.01f);
    EXPECT_NEAR (lopass.convertTo0to1 (8000.0f), 0.8808f, 0.0001f);
    EXPECT_FLOAT_EQ (lopass.convertFrom0to1 (0.0f), 20.0f);
    EXPECT_FLOAT_EQ (lopass.convertFrom0to1 (1.0f), 18000.0f);
}

TEST_F (ParameterLayoutTest, StoredValuesAreClampedAndSnappedByTheirRange)
{
    // A plain value asked for, and the plain value the apvts must hold afterwards.
    struct Case
    {
        const char* id;
        float requested;
        float stored;
    };
    // Worked cases: stutterTimeBpm snaps 14.4 down to 14 and clamps 30 to its maximum of 22.
    // bitcrusherBit snaps 7.6 to 8. lopassFreq keeps 1234.5 unstepped but lifts 19 to its minimum
    // of 20. gateThreshold and input clamp to 0 and -24.
    const Case cases[] = {
        {"stutterTimeBpm", 14.4f, 14.0f}, {"stutterTimeBpm", 30.0f, 22.0f}, {"lopassFreq", 19.0f, 20.0f},
        {"lopassFreq", 1234.5f, 1234.5f}, {"gateThreshold", 5.0f, 0.0f},    {"input", -30.0f, -24.0f},
        {"bitcrusherBit", 7.6f, 8.0f},
    };
    for (const auto& c : cases)
    {
        auto* parameter = processor.apvts.getParameter (c.id);
        // The request takes the same path as a plain-valued control: mapped to normalised, then
        // set with notification.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (c.requested));
        EXPECT_NEAR (processor.apvts.getRawParameterValue (c.id)->load(), c.stored, 0.01f)
            << c.id << " " << c.requested;
    }
}

TEST_F (ParameterLayoutTest, ValuesThatAreNotFiniteNeverStay)
{
    // One parameter of each kind, set off its default first. A host sets a parameter and then tells the listeners,
    // as JUCE's plug-in wrappers do; the editor and the description engine set it with notification. JUCE itself
    // rounds a NaN given to an integer parameter to a value in its range, so only the others can be held to the
    // default.
    const std::pair<const char*, bool> ids[] = {{"input", true},
                                                {"gateFollow", true},
                                                {"stutterSync", true},
                                                {"pageNum", false},
                                                {"currentPresetIndex", false}};
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const auto& [id, nanGivesDefault] : ids)
    {
        auto* parameter = processor.apvts.getParameter (id);
        for (const float bad : {nan, inf, -inf})
        {
            for (const bool fromHost : {true, false})
            {
                // Moves the parameter to the far end of the normalised range from its default. A
                // value that lands on the default then shows the bad input was replaced, not
                // merely left in place.
                parameter->setValueNotifyingHost (parameter->getDefaultValue() > 0.5f ? 0.0f : 1.0f);
                if (fromHost)
                {
                    parameter->setValue (bad);
                    parameter->sendValueChangedMessageToListeners (bad);
                }
                else
                {
                    parameter->setValueNotifyingHost (bad);
                }
                const auto value = parameter->getValue();
                // Every path must end with a normalised value inside 0 to 1. Only NaN on the
                // non-integer kinds must give the default; infinities are held to the range alone.
                EXPECT_TRUE (value >= 0.0f && value <= 1.0f) << id << " " << bad;
                if (std::isnan (bad) && nanGivesDefault)
                {
                    EXPECT_EQ (value, parameter->getDefaultValue()) << id;
                }
                // The apvts atomic the engine reads must agree with the parameter's own value
                // mapped back to plain units, so the two sides never disagree.
                EXPECT_EQ (processor.apvts.getRawParameterValue (id)->load(), parameter->convertFrom0to1 (value)) << id;
            }
        }
    }
    // What the engine's side holds and what a save writes.
    auto* input = processor.apvts.getParameter ("input");
    // Setting 0.75 first means the engine value would differ from input's default of 0 if the NaN
    // left the earlier value behind.
    input->setValueNotifyingHost (0.75f);
    input->setValueNotifyingHost (nan);
    EXPECT_EQ (processor.inputGainDb.load(), 0.0f);
    // Each child of the copied state is one parameter's saved entry, so a value that is not finite
    // here would be written into every save.
    for (const auto& child : processor.apvts.copyState())
        EXPECT_TRUE (std::isfinite ((double)child.getProperty ("value", 0.0))) << child.getProperty ("id").toString();
}

TEST (ParameterTable, FindsIdsWithoutAllocatingAndRejectsUnknownOnes)
{
    // The audio thread looks ids up in the parameter listener, so the lookup must neither allocate nor lock.
    const std::pair<juce::String, int> cases[] = {
        {"currentPresetIndex", 0},
        {"limiterOutputRange", 277},
        {"lopassFreq", ParamIndex::lopassFreq},
        {"lopassfreq", -1},
        {"", -1},
        {"zzz", -1},
    };
    // The result slots and the test strings are built before the guard is armed, so anything the
    // guard counts comes from the lookups alone. The value -2 marks a slot never written, distinct
    // from the -1 that means not found.
    std::vector<int> found (std::size (cases) + (size_t)numParameters, -2);
    std::size_t allocations = 1, locks = 1;
    {
        AllocationGuard guard;
        size_t n = 0;
        for (const auto& c : cases)
            found[n++] = findParameterIndex (c.first);
        for (int i = 0; i < numParameters; ++i)
            found[n++] = findParameterIndex (ParameterIdStrings::id (i));
        // The counts are read inside the guard's scope, before its destructor runs.
        allocations = guard.allocations();
        locks = guard.locks();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (locks, 0u);

    // Results are checked only after the guard is gone, since a failing expectation builds its
    // message and may allocate.
    size_t n = 0;
    for (const auto& c : cases)
        EXPECT_EQ (found[n++], c.second) << c.first;
    for (int i = 0; i < numParameters; ++i)
        EXPECT_EQ (found[n++], i);
}
