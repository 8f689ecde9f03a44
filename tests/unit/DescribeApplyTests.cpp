/*
 * Tests how DescriptionEngine turns a free-text description into "id=value" settings text and
 * applies it to the processor's parameter tree. Generated values must fall within the ranges of
 * the matched rules and must land after the parameter's own clamping and snapping. They are
 * applied in ascending id order with one host notification each, and leave every other parameter
 * unchanged. Hand-written texts cover whitespace, line endings, unknown ids, unreadable numbers,
 * duplicates and the summary text. Further tests cover setParameterValue's result, line filtering,
 * activation of the named module, and host gestures.
 */
#include "DescriptionEngine.h"
#include "GestureRecorder.h"
#include "ParameterTable.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
/** Records the parameters the host is told about, in order. */
struct HostNotifications final : juce::AudioProcessorListener
{
    // Maps the notified index back to a parameter id; a parameter without an id is not recorded.
    void audioProcessorParameterChanged (juce::AudioProcessor* processor, int index, float) override
    {
        if (auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor->getParameters()[index]))
            ids.add (parameter->paramID);
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::StringArray ids;
};

/** A parameter's value after the parameter's own clamping and snapping of value. */
float legalValue (const juce::String& id, float value)
{
    // The id must be in parameterTable, since the index is used without a check.
    const auto& info = parameterTable[(size_t)findParameterIndex (id)];
    const auto clamped = juce::jlimit (info.min, info.max, value);

    // A step of zero or less means a continuous parameter, which is only clamped.
    if (info.step <= 0.0f)
        return clamped;

    // Snaps to the nearest step counted from min. For example, min 0, max 1, step 0.4 and value 1
    // give round(2.5) = 3, which is 1.2, so the second jlimit pulls it back to 1.
    return juce::jlimit (info.min, info.max, info.min + info.step * std::round ((clamped - info.min) / info.step));
}

class DescribeApply : public ::testing::Test
{
protected:
    // Reads the real-unit value, not the normalised one.
    float valueOf (const juce::String& id) { return processor->apvts.getRawParameterValue (id)->load(); }

    // Values come in getParameters order; the last check of the first test indexes parameterTable
    // by the same position, so it relies on both orders matching.
    std::vector<float> normalisedValues()
    {
        std::vector<float> values;
        for (auto* parameter : processor->getParameters())
            values.push_back (parameter->getValue());
        return values;
    }

    std::unique_ptr<BNKelvaneAudioProcessor> processor = std::make_unique<BNKelvaneAudioProcessor>();
    DescriptionEngine engine;
};
} // namespace

TEST_F (DescribeApply, GeneratedValuesLandInTheirRangesInAscendingOrderAndNothingElseMoves)
{
    const juce::String description ("Dark warm vintage tape, fast glitch stutter, huge cathedral reverb, wide chorus");
    // A fixed seed makes the generated text the same on every run.
    engine.seed (20240611);
    const auto text = engine.generateSettingsText (description);
    // The matches are recomputed here to find which ranges the rules propose for each id.
    const auto matches = engine.matchRules (DescriptionEngine::normaliseDescription (description));

    const auto before = normalisedValues();
    HostNotifications notifications;
    // The listener is attached only around the apply, so only its notifications are recorded.
    processor->addListener (&notifications);
    engine.applySettingsText (text, processor->apvts);
    processor->removeListener (&notifications);

    // trimEnd removes the trailing line break, so fromLines gives no empty last line.
    const auto lines = juce::StringArray::fromLines (text.trimEnd());
    ASSERT_GT (lines.size(), 15);
    juce::StringArray lineIds;
    juce::String expectedSummary;
    // The expected summary is a count header, then "id = value" for each line, with the value
    // exactly as written after '='.
    expectedSummary << lines.size() << " parameters applied:\n";

    for (const auto& line : lines)
    {
        const auto id = line.upToFirstOccurrenceOf ("=", false, false);
        const auto read = line.fromFirstOccurrenceOf ("=", false, false).getFloatValue();
        lineIds.add (id);
        expectedSummary << id << " = " << line.fromFirstOccurrenceOf ("=", false, false) << "\n";

        // The drawn value lies inside the hull of the ranges that the matched rules propose for this id.
        float lowest = std::numeric_limits<float>::max(), highest = std::numeric_limits<float>::lowest();
        // The hull is the lowest min and the highest max over every setting that any matched rule
        // gives this id.
        for (const auto& match : matches)
            for (const auto& setting : match.rule->settings)
                if (setting.parameterId == id)
                {
                    lowest = std::min (lowest, setting.minValue);
                    highest = std::max (highest, setting.maxValue);
                }

        SCOPED_TRACE (line.toStdString());
        EXPECT_GE (read, lowest - 0.006f);
        EXPECT_LE (read, highest + 0.006f);

        const auto applied = valueOf (id);
        // The applied value is the read value after clamping and snapping. The hull ends are
        // snapped too, because snapping can carry a value a little past them.
        EXPECT_NEAR (applied, legalValue (id, read), 1.0e-3f);
        EXPECT_GE (applied, legalValue (id, lowest) - 1.0e-3f);
        EXPECT_LE (applied, legalValue (id, highest) + 1.0e-3f);
    }

    // Host told about every line, one after another, in ascending id order.
    EXPECT_EQ (notifications.ids, lineIds);
    // Sorted line ids, together with the equality above, mean the host heard the lines in
    // ascending id order.
    EXPECT_TRUE (std::is_sorted (lineIds.begin(), lineIds.end()));
    EXPECT_EQ (engine.getSummaryText(), expectedSummary);

    const auto after = normalisedValues();
    for (size_t index = 0; index < after.size(); ++index)
        if (!lineIds.contains (parameterTable[index].id))
        {
            // Every parameter missing from the text must keep its normalised value exactly.
            EXPECT_EQ (after[index], before[index]) << parameterTable[index].id;
        }
}

TEST_F (DescribeApply, HandWrittenSettingsTexts)
{
    struct Case
    {
        juce::String text;
        juce::String summary;
        std::vector<std::pair<juce::String, float>> values;
    };

    // Empty or whitespace-only text, or text with no '=', gives the no-keywords message. Lines
    // whose id is unknown or empty give the no-valid message. Out-of-range values are clamped:
    // spreadWidth 163.27 becomes 100 and lopassFreq 19 becomes 20. Stepped values are snapped:
    // stutterTimeBpm 14.4 becomes 14. Unreadable numbers such as abc, nan and -inf become 0. A
    // repeated id keeps its last value, still clamped (-70 becomes -60). The summary shows the
    // value as read, not as applied, and a lone \r also ends a line.
    const std::vector<Case> cases{
        {"", "No keywords recognized. Parameters unchanged.", {}},
        {" \r\n noise \n\n", "No keywords recognized. Parameters unchanged.", {}},
        {"noise\nbogus = 3\nMix=50\n=4", "No valid parameters found to apply", {}},
        {" lopassMix = 55.5 \nnoise", "1 parameters applied:\nlopassMix = 55.50\n", {{"lopassMix", 55.5f}}},
        {"spreadWidth=163.27", "1 parameters applied:\nspreadWidth = 163.27\n", {{"spreadWidth", 100.0f}}},
        {"stutterTimeBpm=14.4\r\nlopassFreq=19\rhipassFreq=12345.6\n",
         "3 parameters applied:\nstutterTimeBpm = 14.40\nlopassFreq = 19.00\nhipassFreq = 12345.60\n",
         {{"stutterTimeBpm", 14.0f}, {"lopassFreq", 20.0f}, {"hipassFreq", 12345.6f}}},
        {"stutterSync=1.00\nstutterTimeBpm=10.50",
         "2 parameters applied:\nstutterSync = 1.00\nstutterTimeBpm = 10.50\n",
         {{"stutterSync", 1.0f}, {"stutterTimeBpm", 11.0f}}},
        {"mix=abc\nchorusMix=nan\nvinylMix=-inf\ndelayMix= -5\nreverbMix=1e3 %\ngateThreshold = -12.5 dB",
         "6 parameters applied:\nmix = 0.00\nchorusMix = 0.00\nvinylMix = 0.00\ndelayMix = -5.00\n"
         "reverbMix = 1000.00\ngateThreshold = -12.50\n",
         {{"mix", 0.0f},
          {"chorusMix", 0.0f},
          {"vinylMix", 0.0f},
          {"delayMix", 0.0f},
          {"reverbMix", 100.0f},
          {"gateThreshold", -12.5f}}},
        {"bitcrusherBit=1e999\ngateThreshold=5\ngateThreshold=-70",
         "3 parameters applied:\nbitcrusherBit = inf\ngateThreshold = 5.00\ngateThreshold = -70.00\n",
         {{"bitcrusherBit", 16.0f}, {"gateThreshold", -60.0f}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text.toStdString());
        // A fresh processor for each case, so earlier cases cannot shift `before`.
        processor = std::make_unique<BNKelvaneAudioProcessor>();
        // Cases that name stutterSync start with it off, so the text itself turns it on ahead of
        // stutterTimeBpm.
        if (c.text.contains ("stutterSync"))
            processor->apvts.getParameter ("stutterSync")->setValueNotifyingHost (0.0f);

        const auto before = normalisedValues();
        engine.applySettingsText (c.text, processor->apvts);
        EXPECT_EQ (engine.getSummaryText(), c.summary);

        for (const auto& [id, expected] : c.values)
        {
            // The tolerance scales with the expected value, so an expected 0 must match exactly.
            EXPECT_NEAR (valueOf (id), expected, std::abs (expected) * 1.0e-6f) << id;
        }
        if (c.values.empty())
        {
            // When no values are expected, no parameter may move at all.
            EXPECT_EQ (normalisedValues(), before);
        }
    }
}

TEST_F (DescribeApply, SettingAParameterReportsWhetherTheIdIsKnown)
{
    // True for a known id, with the real value set. The match is case-sensitive, so "StutterSync"
    // and an empty id return false.
    EXPECT_TRUE (DescriptionEngine::setParameterValue (processor->apvts, "stutterSync", 0.0f));
    EXPECT_EQ (valueOf ("stutterSync"), 0.0f);
    EXPECT_TRUE (DescriptionEngine::setParameterValue (processor->apvts, "stutterSync", 1.0f));
    EXPECT_EQ (valueOf ("stutterSync"), 1.0f);
    EXPECT_FALSE (DescriptionEngine::setParameterValue (processor->apvts, "StutterSync", 1.0f));
    EXPECT_FALSE (DescriptionEngine::setParameterValue (processor->apvts, "", 1.0f));
}

TEST_F (DescribeApply, FilteringKeepsTrimmedAssignmentLinesOnly)
{
    // Each line is trimmed, lines without '=' are dropped, and a lone \r splits lines. "c=" is
    // kept even though its value is empty, and the result is joined with \n with no trailing
    // break.
    EXPECT_EQ (DescriptionEngine::filterSettingLines ("  a = 1 \r\nnoise\rb=2\n\n c=\n"), "a = 1\nb=2\nc=");
    EXPECT_EQ (DescriptionEngine::filterSettingLines ("no assignment here\n"), "");
}

TEST_F (DescribeApply, AppliedDescriptionReachesTheEngineAndActivatesTheNamedModule)
{
    processor->prepareToPlay (48000.0, 512);
    // The module starts inactive, so its activation can come only from the applied text.
    ASSERT_FALSE (processor->stutterEngine.isModuleActive (FxModuleId::telephone));

    // "telephone" always proposes the telephone module's Mix; "subtle" always proposes the global mix.
    engine.seed (3);
    engine.applySettingsText (engine.generateSettingsText ("Subtle telephone"), processor->apvts);

    EXPECT_TRUE (processor->stutterEngine.isModuleActive (FxModuleId::telephone));
    const auto& telephone = processor->stutterEngine.modules.telephone;
    EXPECT_GE (valueOf ("telephoneMix"), 50.0f);
    // The module's mix and peak starts equal their parameters, so the applied values reach the
    // engine itself.
    EXPECT_FLOAT_EQ (telephone.frame.mix.start(), valueOf ("telephoneMix"));
    EXPECT_FLOAT_EQ (telephone.peak.start(), valueOf ("telephonePeak"));

    const auto mix = valueOf ("mix");
    EXPECT_GE (mix, 15.0f);
    EXPECT_LE (mix, 40.0f);
    // The processor's mixPercent carries the global mix parameter's real value.
    EXPECT_EQ (processor->mixPercent.load(), mix);
}

TEST_F (DescribeApply, EveryAppliedValueReachesTheHostAsAGesture)
{
    // The recorder is attached before the apply so that it sees every gesture.
    GestureRecorder host (*processor);
    engine.seed (3);
    engine.applySettingsText (engine.generateSettingsText ("Subtle telephone"), processor->apvts);
    EXPECT_TRUE (host.changed().contains ("telephoneMix"));
    // An empty string means no change fell outside a gesture and every begun gesture was ended.
    EXPECT_EQ (host.changedOutsideAGesture(), "");
    EXPECT_EQ (host.unbalancedGestures(), "");
}
