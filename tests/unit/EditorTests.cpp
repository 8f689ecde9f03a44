#include "EditorWindow.h"
#include "GestureRecorder.h"
#include "PluginEditor.h"
#include "ProcessorHarness.h"
#include "ResetGestureChecks.h"
#include "ValueText.h"

#include <gtest/gtest.h>

#include <thread>
#include <typeinfo>

namespace
{
/** A prepared processor with its editor open at the design size. */
struct EditorFixture : ::testing::Test
{
    ProcessorHarness harness;
    BNKelvaneAudioProcessor& processor = harness.processor;
    BNKelvaneAudioProcessorEditor editor{processor, processor.apvts};

    void set (const juce::String& id, float value) { harness.set (id, value); }
    float get (const juce::String& id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    void goToPage (int page)
    {
        set ("pageNum", (float)page);
        editor.tick();
    }
};

using R = juce::Rectangle<int>;

struct GeometryCase
{
    int width, height;
    R timeKnob, nextPage, gear2, rightInputMeter, moduleLabel0, inputLabel, freezeNotice;
};

// Expected bounds worked out by hand from the design table: s = min(W/800, H/600), values rounded half to even.
const GeometryCase geometryCases[] = {
    {800,
     600,
     {147, 129, 148, 148},
     {745, 465, 30, 30},
     {543, 433, 14, 14},
     {55, 117, 10, 210},
     {89, 515, 84, 20},
     {135, 540, 64, 20},
     {300, 250, 200, 30}},
    {400,
     300,
     {74, 65, 74, 74},
     {372, 233, 15, 15},
     {272, 217, 7, 7},
     {28, 59, 5, 105},
     {45, 258, 42, 10},
     {68, 270, 32, 10},
     {150, 125, 100, 15}},
    {1600,
     1200,
     {295, 259, 296, 296},
     {1490, 931, 60, 60},
     {1087, 867, 28, 28},
     {110, 235, 20, 420},
     {178, 1030, 168, 40},
     {270, 1080, 129, 40},
     {600, 500, 400, 60}},
    // Wider than 4:3: the content stays 800 x 600, centred; the notice centres on the whole window.
    {1000,
     600,
     {247, 129, 148, 148},
     {845, 465, 30, 30},
     {643, 433, 14, 14},
     {155, 117, 10, 210},
     {189, 515, 84, 20},
     {235, 540, 64, 20},
     {400, 250, 200, 30}},
};

TEST_F (EditorFixture, ChildrenSitOnTheirDesignRectanglesAtEverySize)
{
    for (const auto& c : geometryCases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        editor.setSize (c.width, c.height);
        EXPECT_EQ (editor.stutterTimeFreeSlider.getBounds(), c.timeKnob);
        EXPECT_EQ (editor.stutterTimeBpmSlider.getBounds(), c.timeKnob);
        EXPECT_EQ (editor.nextPageButton.getBounds(), c.nextPage);
        EXPECT_EQ (editor.gearButtons[2].getBounds(), c.gear2);
        EXPECT_EQ (editor.inputMeters[1].getBounds(), c.rightInputMeter);
        EXPECT_EQ (editor.moduleValueLabels[0].getBounds(), c.moduleLabel0);
        EXPECT_EQ (editor.moduleHoverAreas[0].getBounds(), c.moduleLabel0);
        EXPECT_EQ (editor.inputValueLabel.getBounds(), c.inputLabel);
        EXPECT_EQ (editor.freezeNoticeLabel.getBounds(), c.freezeNotice);
        EXPECT_EQ (editor.progressIndicator.getBounds(), editor.getLocalBounds());
    }
}

TEST_F (EditorFixture, ProgressBarsFollowTheEditorScale)
{
    editor.setSize (1600, 1200);
    const auto track = editor.progressIndicator.sliceTrack();
    EXPECT_FLOAT_EQ (track.getX(), 305.4f);
    EXPECT_FLOAT_EQ (track.getY(), 744.5f);
    EXPECT_FLOAT_EQ (track.getWidth(), 274.4f);
    editor.setSize (1000, 600);
    EXPECT_FLOAT_EQ (editor.progressIndicator.cycleTrack().getX(), 614.05f);
}

struct LabelCase
{
    int page;
    int slot;
    const char* id;
    float value; // NaN: leave the default
    const char* text;
};

const LabelCase labelCases[] = {
    {1, 0, "gateThreshold", NAN, "-30.00 dB"},
    {1, 1, "sidechainVol", NAN, "0.00 dB"},
    {1, 1, "sidechainVol", -60.1f, "-inf dB"},
    {1, 0, "gateThreshold", -60.0f, "-inf dB"},
    {2, 0, "lopassFreq", NAN, "8.00 kHz"},
    {2, 0, "lopassFreq", 999.5f, "999.50 Hz"},
    {2, 1, "hipassFreq", NAN, "80.00 Hz"},
    {2, 2, "telephonePeak", NAN, "50.00 %"},
    {3, 2, "exciterFreq", NAN, "5.00 kHz"},
    {4, 0, "bitcrusherBit", NAN, "16.00"},
    {4, 2, "vinylAge", NAN, "50.00 %"},
    {5, 0, "vibratoRate", NAN, "1.00 Hz"},
    {5, 2, "tapesimWow", NAN, "25.00 %"},
    {6, 0, "chorusDepth", NAN, "30.00 %"},
    {7, 1, "delayTime", NAN, "250.00 ms"},
    {7, 1, "delayTime", 2000.0f, "2.00 s"},
    {7, 2, "reverbTail", NAN, "2.00 s"},
    {8, 0, "spreadWidth", NAN, "100.00 %"},
    {8, 1, "compressorThreshold", NAN, "-12.00 dB"},
    {8, 2, "limiterThreshold", NAN, "-3.00 dB"},
};

TEST_F (EditorFixture, KnobValueLabelsShowTheirUnits)
{
    for (const auto& c : labelCases)
    {
        SCOPED_TRACE (c.id);
        goToPage (c.page);
        if (!std::isnan (c.value))
            set (c.id, c.value);
        auto& label = editor.moduleValueLabels[(size_t)c.slot];
        label.setVisible (false);
        editor.updateValueLabel (&label);
        EXPECT_TRUE (label.isVisible());
        EXPECT_EQ (label.getText(), c.text);
        EXPECT_EQ (editor.moduleKnobs[(size_t)c.slot]->getValueParamId(), c.id);
        label.setVisible (false);
    }
}

TEST_F (EditorFixture, FloorReadsAsNumberAfterAChangeButInfOnHover)
{
    auto& label = editor.moduleValueLabels[0];
    editor.updateValueLabel (&label);
    set ("gateThreshold", -60.0f);
    EXPECT_EQ (label.getText(), "-60.00 dB");
    label.setVisible (false);
    editor.updateValueLabel (&label);
    EXPECT_EQ (label.getText(), "-inf dB");

    editor.updateValueLabel (&editor.mixValueLabels[0]);
    EXPECT_EQ (editor.mixValueLabels[0].getText(), "0.00 %");
    editor.updateValueLabel (&editor.inputValueLabel);
    EXPECT_EQ (editor.inputValueLabel.getText(), "0.00 dB");
}

TEST_F (EditorFixture, TimeLabelsFollowTheirParametersFromAnyThread)
{
    const std::tuple<const char*, float, juce::Label*, const char*> cases[] = {
        {"stutterTimeFree", 999.0f, &editor.stutterFreeLabel, "999 ms"},
        {"stutterTimeFree", 1000.0f, &editor.stutterFreeLabel, "1.00 s"},
        {"refreshTimeFree", 10000.0f, &editor.refreshFreeLabel, "10.00 s"},
        {"stutterTimeBpm", 14.0f, &editor.stutterBpmLabel, "1/8 D"},
        {"refreshTimeBpm", 22.0f, &editor.refreshBpmLabel, "2 BARS"},
        {"stutterTimeBpm", 0.0f, &editor.stutterBpmLabel, "1/128 T"},
    };
    for (auto [id, value, label, text] : cases)
    {
        std::thread automation ([this, parameter = id, v = value] { set (parameter, v); });
        automation.join();
        editor.tick();
        EXPECT_EQ (label->getText(), text) << id;
    }
}

TEST_F (EditorFixture, SyncSwitchesBetweenFreeAndDivisionKnobs)
{
    set ("stutterSync", 0.0f);
    editor.tick();
    EXPECT_TRUE (editor.stutterTimeFreeSlider.isVisible());
    EXPECT_FALSE (editor.stutterTimeBpmSlider.isVisible());
    EXPECT_TRUE (editor.stutterFreeLabel.isVisible());
    set ("stutterSync", 1.0f);
    editor.tick();
    EXPECT_FALSE (editor.stutterTimeFreeSlider.isVisible());
    EXPECT_TRUE (editor.stutterBpmLabel.isVisible());
}

TEST_F (EditorFixture, PageButtonsWrapAround)
{
    editor.stepPage (-1);
    EXPECT_EQ (get ("pageNum"), 8.0f);
    EXPECT_EQ (editor.moduleKnobs[2]->getValueParamId(), "limiterThreshold");
    EXPECT_EQ (editor.mixKnobs[2]->getRangeParamId(), "limiterMixRange");
    editor.stepPage (1);
    EXPECT_EQ (get ("pageNum"), 1.0f);
    EXPECT_EQ (editor.shownPage(), 1);
    EXPECT_EQ (editor.moduleKnobs[0]->getValueParamId(), "gateThreshold");
}

TEST_F (EditorFixture, PageChangedFromAnotherThreadRebindsTheKnobsOnTheNextTick)
{
    std::thread automation ([this] { set ("pageNum", 4.0f); });
    automation.join();
    EXPECT_EQ (editor.shownPage(), 1);
    editor.tick();
    EXPECT_EQ (editor.shownPage(), 4);
    EXPECT_EQ (editor.moduleKnobs[0]->getValueParamId(), "bitcrusherBit");
    EXPECT_EQ (editor.moduleKnobs[0]->getTextValueSuffix(), "");
    EXPECT_EQ (editor.mixKnobs[1]->getValueParamId(), "lofiMix");
    EXPECT_EQ (editor.moduleKnobs[2]->getValueParamId(), "vinylAge");
}

struct TypedCase
{
    const char* text;
    const char* suffix;
    std::optional<double> value;
};

const TypedCase typedCases[] = {
    {"-INF DB", " dB", -60.1},     {" -inf ", " dB", -60.1},
    {"-inf", " %", std::nullopt},  {"2.5 kHz", " Hz", 2500.0},
    {"2.5khz", " Hz", 2500.0},     {"1.5 s", " ms", 1500.0},
    {"250 ms", " ms", 250.0},      {"3.00 s", " s", 3.0}, // a seconds control keeps seconds
    {"2.00 s", " dB", 2.0},        {"-12.5 dB", " dB", -12.5},
    {"40 %", " %", 40.0},          {"abc", " %", 0.0},
    {"nan", " %", std::nullopt},   {"inf", " Hz", std::nullopt},
    {"-inf", " Hz", std::nullopt}, {"1e400", " ms", std::nullopt},
};

TEST (EditorValueText, TypedTextBecomesAValueOrIsIgnored)
{
    for (const auto& c : typedCases)
        EXPECT_EQ (ValueText::parseTyped (c.text, c.suffix), c.value) << c.text << " with" << c.suffix;
}

TEST (EditorValueText, NumbersPrintWithTwoDecimals)
{
    EXPECT_EQ (ValueText::formatTwoDecimals (-0.001), "0.00");
    EXPECT_EQ (ValueText::formatTwoDecimals (-0.005), "-0.01");
    EXPECT_EQ (ValueText::formatTwoDecimals (8.0), "8.00");
    EXPECT_EQ (ValueText::divisionName (-3.0), "1/128 T");
    EXPECT_EQ (ValueText::divisionName (40.0), "2 BARS");
}

TEST (EditorValueText, FreezeNoticeReadsMinutesAndSeconds)
{
    const std::pair<double, const char*> cases[] = {
        {60.0, "1:00.00"},    {90.0, "1:30.00"},    {5.25, "0:05.25"},
        {659.99, "10:59.99"}, {119.999, "2:00.00"}, {0.0, "0:00.00"},
    };
    for (auto [seconds, time] : cases)
        EXPECT_EQ (ValueText::freezeNotice (seconds), juce::String ("Frozen! Start Time Saved: ") + time);
}

TEST_F (EditorFixture, TypedValueSetsStartAndEndOfARangeKnob)
{
    auto& label = editor.moduleValueLabels[0];
    editor.updateValueLabel (&label);
    label.showEditor();
    ASSERT_NE (label.getCurrentTextEditor(), nullptr);
    label.getCurrentTextEditor()->setText ("-12 dB", juce::dontSendNotification);
    label.hideEditor (false);
    EXPECT_FLOAT_EQ (get ("gateThreshold"), -12.0f);
    EXPECT_FLOAT_EQ (get ("gateThresholdRange"), -12.0f);

    // Text that reads as no finite number leaves the value alone and puts the proper text back.
    editor.updateValueLabel (&label);
    label.showEditor();
    label.getCurrentTextEditor()->setText ("nan", juce::dontSendNotification);
    label.hideEditor (false);
    EXPECT_FLOAT_EQ (get ("gateThreshold"), -12.0f);
    if (label.isVisible())
    {
        EXPECT_EQ (label.getText(), "-12.00 dB");
    }
}

/** Mouse events on a knob, with or without Alt. */
juce::MouseEvent mouseAt (juce::Component& c, float y, bool alt, int clicks = 1)
{
    const auto mods =
        alt ? juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier)
            : juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const juce::Point<float> position (10.0f, y);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             juce::Time::getCurrentTime(), position, juce::Time::getCurrentTime(), clicks, false);
}

TEST_F (EditorFixture, AltDragMovesOnlyTheEndValueAndDoubleClickRelinks)
{
    auto& knob = *editor.moduleKnobs[0];
    auto* value = processor.apvts.getParameter ("gateThreshold");
    auto* range = processor.apvts.getParameter ("gateThresholdRange");
    const float start = value->getValue();
    const float h = (float)knob.getHeight();
    ASSERT_TRUE (knob.isRangeLinked());

    knob.mouseDown (mouseAt (knob, h, true));
    EXPECT_FALSE (knob.isRangeLinked());
    EXPECT_TRUE (editor.moduleValueLabels[0].isVisible());
    knob.mouseDrag (mouseAt (knob, h / 2.0f, true));
    EXPECT_NEAR (range->getValue(), start + 0.25f, 1e-5f);
    EXPECT_EQ (editor.moduleValueLabels[0].getText(),
               ValueText::withUnit (range->convertFrom0to1 (range->getValue()), " dB", true));
    knob.mouseDrag (mouseAt (knob, -10.0f * h, true));
    EXPECT_FLOAT_EQ (range->getValue(), 1.0f); // stops at the end of the range
    knob.mouseUp (mouseAt (knob, -10.0f * h, true));
    EXPECT_FLOAT_EQ (value->getValue(), start);

    knob.mouseDown (mouseAt (knob, h, true));
    knob.mouseDrag (mouseAt (knob, 10.0f * h, true));
    knob.mouseUp (mouseAt (knob, 10.0f * h, true));
    EXPECT_FLOAT_EQ (range->getValue(), 0.0f);
    EXPECT_FLOAT_EQ (get ("gateThresholdRange"), -60.0f);

    // A double-click's second press resets both, with Alt held or not, and relinks them.
    knob.mouseDown (mouseAt (knob, h, true, 2));
    EXPECT_TRUE (knob.isRangeLinked());
    EXPECT_FLOAT_EQ (range->getValue(), value->getDefaultValue());
    EXPECT_FLOAT_EQ (value->getValue(), value->getDefaultValue());
    knob.mouseUp (mouseAt (knob, h, true, 2));
    knob.mouseDoubleClick (mouseAt (knob, h, true, 2));
    EXPECT_FLOAT_EQ (range->getValue(), value->getDefaultValue());
}

TEST_F (EditorFixture, RebindingRelinksOnlyEqualPairs)
{
    set ("bitcrusherBitRange", 4.0f);
    goToPage (4);
    EXPECT_FALSE (editor.moduleKnobs[0]->isRangeLinked());
    EXPECT_TRUE (editor.moduleKnobs[1]->isRangeLinked());
}

TEST (EditorMeters, LevelsMapToSegments)
{
    const std::pair<float, int> cases[] = {{0.0f, 0},  {-1.0f, 0},  {1.0f, 21},   {0.69f, 21},
                                           {0.5f, 20}, {0.001f, 1}, {0.0005f, 0}, {0.01f, 8}};
    for (auto [level, segments] : cases)
        EXPECT_EQ (VUMeter::levelToSegments (level), segments) << level;
}

TEST_F (EditorFixture, TickFeedsMetersAndProgressFromTheProcessor)
{
    processor.inputRms[0].store (1.0f);
    processor.inputRms[1].store (0.0f);
    processor.outputRms[0].store (0.01f);
    processor.outputRms[1].store (0.5f);
    processor.stutterEngine.stutterProgressDisplay.store (0.25f);
    processor.stutterEngine.refreshProgressDisplay.store (1.5f);
    editor.tick();
    EXPECT_EQ (editor.inputMeters[0].litSegments(), 21);
    EXPECT_EQ (editor.inputMeters[1].litSegments(), 0);
    EXPECT_EQ (editor.outputMeters[0].litSegments(), 8);
    EXPECT_EQ (editor.outputMeters[1].litSegments(), 20);
    EXPECT_FLOAT_EQ (editor.progressIndicator.getSliceProgress(), 0.25f);
    EXPECT_FLOAT_EQ (editor.progressIndicator.getCycleProgress(), 1.0f);
    processor.stutterEngine.refreshProgressDisplay.store (-0.5f);
    editor.tick();
    EXPECT_FLOAT_EQ (editor.progressIndicator.getCycleProgress(), 0.0f);
}

TEST (EditorMeters, PeakHoldsThirtyTicksThenFalls)
{
    VUMeter meter;
    meter.setLevel (0.1f);
    for (int i = 0; i < VUMeter::peakHoldTicks; ++i)
        meter.setLevel (0.0f);
    EXPECT_EQ (meter.litSegments(), 0);
    EXPECT_EQ (meter.peakSegment(), VUMeter::levelToSegments (0.1f));
    for (int i = 0; i < 10; ++i)
        meter.setLevel (0.0f);
    EXPECT_EQ (meter.peakSegment(), VUMeter::levelToSegments (0.1f * std::pow (0.95f, 10.0f)));
    EXPECT_LT (meter.peakSegment(), VUMeter::levelToSegments (0.1f));
    meter.setLevel (1.0f);
    EXPECT_EQ (meter.peakSegment(), VUMeter::numSegments - 1); // a full peak shows on the top segment
}

TEST_F (EditorFixture, FreezeShowsItsStartTimeForFiftyTicks)
{
    harness.playHead.timeInSamples = 2880000; // 60 s at 48 kHz
    auto block = ProcessorHarness::makeSignal (2, harness.blockSize, [] (int, int) { return 0.0f; });
    harness.render (block);

    editor.toggleFreeze();
    EXPECT_TRUE (processor.isFreezeEnabled());
    EXPECT_TRUE (editor.freezeButton.getToggleState());
    EXPECT_TRUE (editor.freezeNoticeLabel.isVisible());
    EXPECT_EQ (editor.freezeNoticeLabel.getText(), "Frozen! Start Time Saved: 1:00.00");

    editor.toggleFreeze(); // switching off lets the notice count down
    EXPECT_FALSE (processor.isFreezeEnabled());
    for (int i = 0; i < BNKelvaneAudioProcessorEditor::freezeNoticeTicks - 1; ++i)
        editor.tick();
    EXPECT_TRUE (editor.freezeNoticeLabel.isVisible());
    editor.tick();
    EXPECT_FALSE (editor.freezeNoticeLabel.isVisible());
}

TEST (EditorFreeze, WithoutAHostTimeFreezeTogglesSilently)
{
    BNKelvaneAudioProcessor processor;
    BNKelvaneAudioProcessorEditor editor (processor, processor.apvts);
    editor.toggleFreeze();
    EXPECT_TRUE (processor.isFreezeEnabled());
    EXPECT_FALSE (editor.freezeNoticeLabel.isVisible());
}

TEST_F (EditorFixture, HidingMainControlsHidesTheOverlayUntilTheNextTick)
{
    editor.hideMainControls();
    EXPECT_FALSE (editor.inputSlider.isVisible());
    EXPECT_FALSE (editor.progressIndicator.isVisible());
    EXPECT_FALSE (editor.stutterBpmLabel.isVisible());
    editor.tick();
    EXPECT_TRUE (editor.progressIndicator.isVisible());
    editor.showMainControls();
    EXPECT_TRUE (editor.inputSlider.isVisible());
    EXPECT_FALSE (editor.inputValueLabel.isVisible());
    EXPECT_NE (editor.stutterTimeBpmSlider.isVisible(), editor.stutterTimeFreeSlider.isVisible());
}

TEST_F (EditorFixture, PointsFindTheParameterOfTheControlUnderThem)
{
    EXPECT_EQ (editor.parameterIdAtPoint (editor.moduleKnobs[1]->getBounds().getCentre()), "sidechainVol");
    EXPECT_EQ (editor.parameterIdAtPoint (editor.mixKnobs[2]->getBounds().getCentre()), "fadeMix");
    EXPECT_EQ (editor.parameterIdAtPoint (editor.inputSlider.getBounds().getCentre()), "input");
    EXPECT_EQ (editor.parameterIdAtPoint ({1, 1}), "");
    EXPECT_EQ (editor.parameterDisplayName ("mix"), "Mix");
}

TEST_F (EditorFixture, ResetDoesNothingWhileTheEditorIsNotShowing)
{
    set ("mix", 40.0f);
    editor.resetAllParametersToDefault();
    EXPECT_EQ (get ("mix"), 40.0f);
}

TEST_F (EditorFixture, InteractiveChildrenShowThePointingHand)
{
    const juce::MouseCursor hand (juce::MouseCursor::PointingHandCursor);
    for (juce::Component* c : {(juce::Component*)&editor.inputSlider, (juce::Component*)editor.mixKnobs[1].get(),
                               (juce::Component*)&editor.gearButtons[2], (juce::Component*)&editor.freezeButton})
        EXPECT_EQ (c->getMouseCursor(), hand);
    EXPECT_NE (editor.stutterFreeLabel.getMouseCursor(), hand);
}
} // namespace

namespace
{
// Every page at the design size and at the largest size, written to editor-screenshots/ in the test's working
// directory (the build tree) for a person to look at. A page that paints without its skin would be one flat colour.
TEST_F (EditorFixture, ScreenshotsOfEveryPage)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("editor-screenshots");
    ASSERT_TRUE (folder.createDirectory());
    processor.inputRms[0].store (0.3f);
    processor.inputRms[1].store (0.2f);
    processor.outputRms[0].store (0.5f);
    processor.outputRms[1].store (0.4f);
    processor.stutterEngine.stutterProgressDisplay.store (0.6f);
    processor.stutterEngine.refreshProgressDisplay.store (0.3f);
    set ("stutterSync", 0.0f);
    for (int width : {800, 1600})
    {
        editor.setSize (width, width * 3 / 4);
        for (int page = 1; page <= 8; ++page)
        {
            goToPage (page);
            const auto shot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
            EXPECT_NE (shot.getPixelAt (width / 2, width / 8), shot.getPixelAt (width / 4, width / 3)) << page;
            juce::PNGImageFormat png;
            auto file = folder.getChildFile ("page" + juce::String (page) + "-" + juce::String (width) + ".png");
            file.deleteFile();
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            EXPECT_TRUE (png.writeImageToStream (shot, out));
        }

        // Page 8 again with two value labels up and the freeze notice showing.
        auto block = ProcessorHarness::makeSignal (2, harness.blockSize, [] (int, int) { return 0.0f; });
        harness.playHead.timeInSamples = 4464000;
        harness.render (block);
        editor.toggleFreeze();
        editor.updateValueLabel (&editor.moduleValueLabels[1]);
        editor.updateValueLabel (&editor.outputValueLabel);
        const auto shot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        auto file = folder.getChildFile ("labels-" + juce::String (width) + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
        editor.toggleFreeze();
        editor.moduleValueLabels[1].setVisible (false);
        editor.outputValueLabel.setVisible (false);
    }
}
} // namespace

namespace
{
bool isWhite (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y) == juce::Colours::white; }

int litPixels (const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y).getBrightness() > 0.2f ? 1 : 0;
    return count;
}

TEST (EditorLookAndFeels, LargeKnobRingShowsASliverAtItsMinimumAndGrowsWithTheValue)
{
    LargeKnobLookAndFeel lookAndFeel;
    juce::Slider slider;
    const auto draw = [&] (float position)
    {
        juce::Image image (juce::Image::RGB, 100, 100, true);
        juce::Graphics g (image);
        lookAndFeel.drawRotarySlider (g, 0, 0, 100, 100, position, 1.2f * juce::MathConstants<float>::pi,
                                      2.8f * juce::MathConstants<float>::pi, slider);
        return image;
    };
    const int atMinimum = litPixels (draw (0.0f));
    EXPECT_GT (atMinimum, 0);
    EXPECT_LT (atMinimum, litPixels (draw (0.5f)));
    const auto full = draw (1.0f);
    EXPECT_TRUE (isWhite (full, 50, 3));   // top of the ring
    EXPECT_FALSE (isWhite (full, 50, 50)); // no body
    EXPECT_FALSE (isWhite (full, 50, 97)); // the gap at the bottom
}

TEST (EditorLookAndFeels, HorizontalThumbStaysInsideTheSlider)
{
    HorizontalSliderLookAndFeel lookAndFeel;
    lookAndFeel.scale = 2.0f;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    for (auto [position, thumbCentre] : {std::pair{20.0f, 38}, std::pair{220.0f, 202}})
    {
        juce::Image image (juce::Image::RGB, 240, 20, true);
        juce::Graphics g (image);
        lookAndFeel.drawLinearSlider (g, 20, 0, 200, 20, position, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
        EXPECT_TRUE (isWhite (image, thumbCentre - 15, 10)) << position;
        EXPECT_TRUE (isWhite (image, thumbCentre + 15, 10)) << position;
        EXPECT_TRUE (isWhite (image, thumbCentre, 10)) << position;
        EXPECT_FALSE (isWhite (image, thumbCentre - 4, 10)) << position; // the grip lines
        EXPECT_FALSE (isWhite (image, thumbCentre + 4, 10)) << position;
        EXPECT_FALSE (isWhite (image, 18, 10));
        EXPECT_FALSE (isWhite (image, 222, 10));
    }
}

TEST (EditorLookAndFeels, SyncLampIsRedWhenOnAndGreyWhenOff)
{
    SyncButtonLookAndFeel lookAndFeel;
    lookAndFeel.scale = 0.5f;
    juce::TextButton button;
    button.setBounds (0, 0, 40, 10);
    for (bool on : {true, false})
    {
        button.setToggleState (on, juce::dontSendNotification);
        juce::Image image (juce::Image::RGB, 40, 10, true);
        juce::Graphics g (image);
        lookAndFeel.drawButtonBackground (g, button, {}, false, false);
        EXPECT_EQ (image.getPixelAt (4, 4), on ? juce::Colour::fromRGB (255, 0, 33) : juce::Colour (0xFF333333));
        EXPECT_EQ (image.getPixelAt (10, 4), juce::Colours::black); // nothing beyond the lamp
    }
}
} // namespace

TEST_F (EditorFixture, EveryEditTheEditorWritesItselfIsAHostGesture)
{
    auto& knob = *editor.moduleKnobs[0]; // gateThreshold and its end, linked
    const float h = (float)knob.getHeight();
    auto& label = editor.moduleValueLabels[0];
    GestureRecorder host (processor);
    struct Edit
    {
        const char* name;
        const char* writes;
        std::function<void()> run;
    };
    const Edit edits[] = {
        {"linked drag", "gateThresholdRange",
         [&]
         {
             knob.mouseDown (mouseAt (knob, h, false));
             knob.mouseDrag (mouseAt (knob, h / 2.0f, false));
             knob.mouseDrag (mouseAt (knob, 0.0f, false));
             knob.mouseUp (mouseAt (knob, 0.0f, false));
         }},
        {"typed value", "gateThresholdRange",
         [&]
         {
             editor.updateValueLabel (&label);
             label.showEditor();
             label.getCurrentTextEditor()->setText ("-20 dB", juce::dontSendNotification);
             label.hideEditor (false);
         }},
        {"Alt drag", "gateThresholdRange",
         [&]
         {
             knob.mouseDown (mouseAt (knob, h, true));
             knob.mouseDrag (mouseAt (knob, h / 2.0f, true));
             knob.mouseUp (mouseAt (knob, h / 2.0f, true));
         }},
        {"double-click", "gateThresholdRange", [&] { knob.mouseDoubleClick (mouseAt (knob, h, false, 2)); }},
        {"page step", "pageNum", [&] { editor.stepPage (1); }},
        {"reset", "mix",
         [&]
         {
             set ("mix", 40.0f);
             host.clear();
             editor.addToDesktop (0);
             editor.setVisible (true);
             editor.resetAllParametersToDefault();
             editor.removeFromDesktop();
         }},
    };
    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.name);
        host.clear();
        edit.run();
        EXPECT_TRUE (host.changed().contains (edit.writes)) << host.changed().joinIntoString (" ");
        EXPECT_EQ (host.changedOutsideAGesture(), "");
        EXPECT_EQ (host.unbalancedGestures(), "");
    }
}

namespace
{
// Automation, MIDI or a preset may move any parameter while the user types a value: what was typed must survive it,
// and committing it then sets the value. The page knobs' labels and the three main ones are refreshed apart.
TEST_F (EditorFixture, TypedTextOutlivesParameterChangesUntilItIsCommitted)
{
    struct Case
    {
        HoverableLabel& label;
        const char* id;
        const char* rangeId; // "" when the control has no end value
        float moved;         // set by the host while the field is open
        const char* typed;
        float result;
    };
    const Case cases[] = {
        {editor.moduleValueLabels[0], "gateThreshold", "gateThresholdRange", -40.0f, "-12", -12.0f},
        {editor.inputValueLabel, "input", "", -30.0f, "-6", -6.0f},
        {editor.mixValueLabel, "mix", "", 40.0f, "70", 70.0f},
        {editor.outputValueLabel, "output", "", -30.0f, "-3", -3.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        editor.updateValueLabel (&c.label);
        c.label.showEditor();
        auto* field = c.label.getCurrentTextEditor();
        ASSERT_NE (field, nullptr);
        field->insertTextAtCaret (c.typed); // over the selected value text, as typing does

        // Another control's parameter, the global mix's and the label's own, on the message thread as a host sets them.
        set ("gateMix", 30.0f);
        const bool isMix = juce::String (c.id) == "mix";
        set (isMix ? "output" : "mix", isMix ? -10.0f : 45.0f);
        set (c.id, c.moved);
        ASSERT_EQ (c.label.getCurrentTextEditor(), field);
        EXPECT_EQ (field->getText(), c.typed);

        c.label.hideEditor (false);
        EXPECT_FLOAT_EQ (get (c.id), c.result);
        if (*c.rangeId != 0)
        {
            EXPECT_FLOAT_EQ (get (c.rangeId), c.result);
        }
        c.label.setVisible (false);
    }
}

// The main controls that reset on a double-click, and what the tests move them to first.
struct ResetControl
{
    const char* name;
    ResettingSlider& slider;
    const char* id;
    const char* rangeId; // "" when it has none
    float moved;         // a value away from the default
};

/** The editor in a window, with what the double-click tests share: the pointer on a control and the host's view. */
struct DoubleClickFixture : EditorFixture
{
    EditorWindow window{editor};
    GestureRecorder host{processor};

    std::vector<ResetControl> controls()
    {
        return {{"time knob", editor.stutterTimeBpmSlider, "stutterTimeBpm", "", 9.0f},
                {"input slider", editor.inputSlider, "input", "", -20.0f},
                {"module knob", *editor.moduleKnobs[0], "gateThreshold", "gateThresholdRange", -50.0f},
                {"mix knob", *editor.mixKnobs[0], "gateMix", "gateMixRange", 60.0f}};
    }

    static juce::StringArray idsOf (const ResetControl& c)
    {
        juce::StringArray ids (c.id);
        if (*c.rangeId != 0)
            ids.add (c.rangeId);
        return ids;
    }

    float defaultOf (const juce::String& id) const
    {
        auto* parameter = processor.apvts.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getDefaultValue());
    }

    /** Left of the middle, where the horizontal slider's press puts a value well away from its default. */
    juce::Point<float> pointOn (juce::Component& control)
    {
        const auto point = window.at (control, {(float)control.getWidth() * 0.3f, (float)control.getHeight() * 0.5f});
        EXPECT_EQ (editor.getComponentAt (point.toInt()), &control);
        return point;
    }

    /** A double-click's first click, a plain one, and the start of its second press; the real clock's time just
        before that press. */
    double firstClickAndSecondPress (const ResetControl& c, juce::Point<float> point, int pressMs)
    {
        window.press (point);
        window.hold (pressMs, c.slider.resetPress);
        window.release (point);
        window.later (120);
        const double secondPress = GestureRecorder::now();
        window.press (point);
        return secondPress;
    }
};

// A double-click whose presses last 2, 15 or 100 ms, through the window so that JUCE counts the clicks. A host that
// records touch automation takes the touch a moment after the gesture begins and may play its lane back over what
// came first: the second press writes the default, the reset is written again while it is open, and its gesture
// stays open at least 100 ms even when the button comes up sooner, with the default the last value in it. Nothing
// is written once it has ended. A hand that shakes by 2 px meanwhile does not undo the reset; a plain drag afterwards
// moves the control as before.
TEST_F (DoubleClickFixture, AMainControlsResetStaysOpenLongEnoughForTheHostHoweverShortThePresses)
{
    for (const auto& c : controls())
        for (const int pressMs : {2, 15, 100})
        {
            SCOPED_TRACE (juce::String (c.name) + ", presses of " + juce::String (pressMs) + " ms");
            const auto ids = idsOf (c);
            for (const auto& id : ids)
                set (id, c.moved);
            const auto point = pointOn (c.slider);
            window.later (1000);
            host.clear();
            const double secondPress = firstClickAndSecondPress (c, point, pressMs);
            for (const auto& id : ids)
            {
                EXPECT_FLOAT_EQ (get (id), defaultOf (id)) << id;
                EXPECT_EQ (host.lastGesture (id).endedMs, -1.0) << id; // open while the button is down
                set (id, c.moved);                                     // the host's lane, played back
            }
            window.hold (pressMs / 2, c.slider.resetPress);
            window.dragTo (point + juce::Point<float> (0.0f, 2.0f));
            window.hold (pressMs - pressMs / 2, c.slider.resetPress);
            window.release (point);
            ASSERT_TRUE (EditorWindow::tickUntilStopped (c.slider.resetPress));
            c.slider.resetPress.timerCallback(); // a late tick of the ended timer
            for (const auto& id : ids)
            {
                expectResetGesture (host, id, processor.apvts.getParameter (id)->getDefaultValue(), secondPress);
                EXPECT_FLOAT_EQ (get (id), defaultOf (id)) << id;
            }
            EXPECT_EQ (host.unbalancedGestures(), "");
            EXPECT_EQ (host.changedOutsideAGesture(), "");
        }

    for (const auto& c : controls())
    {
        SCOPED_TRACE (c.name);
        const auto point = pointOn (c.slider);
        const auto drag =
            c.slider.isHorizontal() ? juce::Point<float> (30.0f, 0.0f) : juce::Point<float> (0.0f, -30.0f);
        window.later (1000);
        window.press (point);
        window.later (50);
        window.dragTo (point + drag);
        window.later (50);
        window.release (point + drag);
        EXPECT_FALSE (c.slider.resetPress.isOpen());
        EXPECT_GT (std::abs (get (c.id) - defaultOf (c.id)), 0.5f);
        for (const auto& id : idsOf (c))
            EXPECT_FLOAT_EQ (get (id), get (c.id)) << id;
        EXPECT_EQ (host.unbalancedGestures(), "");
    }
}

// A double-click's second press that moves 4 px, or that is held past 300 ms and then moves, is no double-click to
// JUCE: it drags. A rotary control drags from the default it has just shown, by the pointer's move since the press
// (its end value along with it); a horizontal slider follows the pointer, as any press on it does.
TEST_F (DoubleClickFixture, ADoubleClicksSecondPressThatTurnsIntoADragDragsFromTheDefault)
{
    struct Way
    {
        const char* name;
        int heldMs;    // before the first move
        float firstPx; // the first move, along the drag
    };
    const Way ways[] = {{"moved 4 px", 30, 4.0f}, {"held 500 ms", 500, 1.0f}};
    for (const auto& c : controls())
        for (const auto& way : ways)
        {
            SCOPED_TRACE (juce::String (c.name) + ", " + way.name);
            for (const auto& id : idsOf (c))
                set (id, c.moved);
            const auto point = pointOn (c.slider);
            const bool horizontal = c.slider.isHorizontal();
            const auto along = [&] (float px)
            { return horizontal ? juce::Point<float> (px, 0.0f) : juce::Point<float> (0.0f, -px); };
            window.later (1000);
            host.clear();
            firstClickAndSecondPress (c, point, 100);
            window.later (way.heldMs);
            window.dragTo (point + along (way.firstPx));
            window.later (30);
            window.dragTo (point + along (20.0f));
            window.later (30);
            window.dragTo (point + along (40.0f));
            window.later (30);
            window.release (point + along (40.0f));
            EXPECT_FALSE (c.slider.resetPress.isOpen());

            if (horizontal)
            {
                const auto local = c.slider.getLocalPoint (&editor, point + along (40.0f));
                EXPECT_NEAR (c.slider.getPositionOfValue (get (c.id)), local.x, 1.0f);
            }
            else
            {
                const double from = c.slider.valueToProportionOfLength (defaultOf (c.id));
                const double expected = c.slider.proportionOfLengthToValue (
                    juce::jlimit (0.0, 1.0, from + 40.0 / c.slider.getMouseDragSensitivity()));
                EXPECT_NEAR (get (c.id), expected, 0.5 * c.slider.getInterval() + 1.0e-3);
            }
            for (const auto& id : idsOf (c))
                EXPECT_FLOAT_EQ (get (id), get (c.id)) << id;
            EXPECT_EQ (host.unbalancedGestures(), "");
            EXPECT_EQ (host.changedOutsideAGesture(), "");
        }
}

// JUCE's single-click reset is a press with Alt alone, where Alt moves no end value: like a double-click's second
// press it writes the default in the gesture the press opens and holds it through a shake of 1 to 3 px until the
// release. Alt with Shift or Ctrl is a plain press.
TEST_F (DoubleClickFixture, AnAltClickResetsAndHoldsThroughAShakeButNotWithShiftOrCtrl)
{
    struct Keys
    {
        const char* name;
        int flags;
        bool resets;
    };
    const Keys keys[] = {{"Alt", juce::ModifierKeys::altModifier, true},
                         {"Alt+Shift", juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier, false},
                         {"Alt+Ctrl", juce::ModifierKeys::altModifier | juce::ModifierKeys::ctrlModifier, false}};
    for (const auto& c : controls())
    {
        if (*c.rangeId != 0)
            continue; // Alt moves the end value there
        for (const auto& k : keys)
        {
            SCOPED_TRACE (juce::String (c.name) + ", " + k.name);
            set (c.id, c.moved);
            const auto point = pointOn (c.slider);
            const auto expected = [&] { return k.resets ? defaultOf (c.id) : c.moved; };
            window.later (1000);
            host.clear();
            window.press (point, k.flags);
            EXPECT_NEAR (get (c.id), expected(), 0.5f);
            for (const float shake : {1.0f, 3.0f, 2.0f})
            {
                window.hold (40, c.slider.resetPress);
                window.dragTo (point + juce::Point<float> (shake, shake), k.flags);
                EXPECT_NEAR (get (c.id), expected(), 0.5f) << shake;
            }
            window.release (point + juce::Point<float> (2.0f, 2.0f), k.flags);
            ASSERT_TRUE (EditorWindow::tickUntilStopped (c.slider.resetPress));
            EXPECT_NEAR (get (c.id), expected(), 0.5f);
            EXPECT_EQ (host.unbalancedGestures(), "");
            EXPECT_EQ (host.changedOutsideAGesture(), "");
        }
    }
}

// A reset that outlived its release ends when the control is pressed again (an Alt press that drags the end value
// too), and before a page step rebinds the knobs: its gestures end on the parameters they began on, before the next
// press's begin, and its timer writes nothing over what the next press does.
TEST_F (DoubleClickFixture, AResetThatOutlivedItsReleaseEndsAtTheNextPressOrPageStep)
{
    auto& knob = *editor.moduleKnobs[0];
    const auto point = pointOn (knob);
    const auto up = point - juce::Point<float> (0.0f, 20.0f);
    const int alt = juce::ModifierKeys::altModifier;
    for (const char* next : {"press", "Alt press", "page step"})
    {
        SCOPED_TRACE (next);
        goToPage (1);
        set ("gateThreshold", -50.0f);
        window.later (1000);
        host.clear();
        window.press (point);
        window.later (10);
        window.release (point);
        window.later (120);
        window.press (point);
        window.later (10);
        window.release (point);
        ASSERT_TRUE (knob.resetPress.isOpen());
        EXPECT_EQ (host.unbalancedGestures(), "gateThreshold gateThresholdRange");
        window.later (1000);
        if (juce::String (next) == "page step")
        {
            editor.stepPage (1);
            EXPECT_EQ (host.trace ("gateThreshold"), "begin end begin set end");
        }
        else if (juce::String (next) == "Alt press")
        {
            window.press (point, alt);
            window.dragTo (up, alt);
            window.release (up, alt);
            EXPECT_EQ (host.trace ("gateThreshold"), "begin end begin set end");
            EXPECT_EQ (host.trace ("gateThresholdRange"), "begin set end begin set end");
            const float end = get ("gateThresholdRange");
            EXPECT_GT (end, defaultOf ("gateThresholdRange") + 1.0f);
            EditorWindow::tickFor (knob.resetPress, 150);
            EXPECT_FLOAT_EQ (get ("gateThresholdRange"), end);
        }
        else
        {
            window.press (point);
            EXPECT_EQ (host.trace ("gateThreshold"), "begin end begin set end begin");
            window.release (point);
        }
        EXPECT_FALSE (knob.resetPress.isOpen());
        EXPECT_EQ (host.unbalancedGestures(), "");
    }
}

/** What has the keyboard focus, when it is a control that acts on Return: a button or a dropdown. */
juce::String focusedControl()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (dynamic_cast<juce::Button*> (focused) != nullptr || dynamic_cast<juce::ComboBox*> (focused) != nullptr)
        return focused->getName().isNotEmpty() ? focused->getName() : juce::String (typeid (*focused).name());
    return {};
}

// Nothing on the skin shows which control has the focus, so none may take it: a click on the background, or an
// overlay brought to the front with the focus, would hand it to the first button, and Return would press it unseen.
TEST_F (EditorFixture, ClicksOnTheBackgroundAndThePopupPanelLeaveNoButtonFocused)
{
    EditorWindow window (editor);
    ASSERT_NE (editor.getPeer(), nullptr);
    window.click ({20.0f, 300.0f}); // the skin, left of the input meters
    EXPECT_EQ (focusedControl(), juce::String());

    window.click (editor.gearButtons[0].getBounds().getCentre().toFloat());
    ASSERT_TRUE (editor.fxModulePopup->isOpen());
    EXPECT_EQ (focusedControl(), juce::String());
    window.click ({170.0f, 300.0f}); // the popup's panel, beside its rows
    EXPECT_EQ (focusedControl(), juce::String());
    editor.fxModulePopup->close();

    editor.startMidiLearn();
    ASSERT_NE (editor.midiLearnOverlay, nullptr);
    EXPECT_EQ (focusedControl(), juce::String());
}
} // namespace
