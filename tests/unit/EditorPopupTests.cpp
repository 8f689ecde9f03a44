#include "EditorLayout.generated.h"
#include "EditorWindow.h"
#include "FxModulePopup.h"
#include "GestureRecorder.h"
#include "PluginEditor.h"
#include "ProcessorHarness.h"
#include "ResetGestureChecks.h"
#include "ValueText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <stdexcept>
#include <thread>

namespace
{
/** A prepared processor with its editor open at the design size, and the editor's settings popup. */
struct PopupFixture : ::testing::Test
{
    ProcessorHarness harness;
    BNKelvaneAudioProcessor& processor = harness.processor;
    std::unique_ptr<BNKelvaneAudioProcessorEditor> editor =
        std::make_unique<BNKelvaneAudioProcessorEditor> (processor, processor.apvts);
    FxModulePopup& popup = *editor->fxModulePopup;

    void set (const juce::String& id, float value) { harness.set (id, value); }
    float get (const juce::String& id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    void openModule (int module)
    {
        set ("pageNum", (float)(module / 3 + 1));
        editor->tick();
        editor->gearButtons[(size_t)(module % 3)].onClick();
    }

    template <typename Control> Control& row (size_t i)
    {
        auto* control = dynamic_cast<Control*> (popup.getControls().at (i).get());
        if (control == nullptr)
            throw std::runtime_error ("row " + std::to_string (i) + " holds another kind of control");
        return *control;
    }

    juce::String valueText (size_t i)
    {
        auto& label = *popup.getValueLabels().at (i);
        label.refresh();
        return label.getText();
    }
};

juce::String itemsOf (const juce::ComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i) + "=" + juce::String (box.getItemId (i)));
    return items.joinIntoString (",");
}

/** A middle row: caption, parameter id, and for a start/end slider its value text at the default, or for a
    dropdown its items and the item the default selects. */
struct RowCase
{
    const char* caption;
    const char* id;
    const char* text;   // slider rows
    const char* items;  // dropdown rows: "" for a slider
    const char* chosen; // dropdown rows: the item shown
};

struct ModuleCase
{
    const char* title;
    std::vector<RowCase> rows; // between Follow and the two gains
};

const char* const slopeItems = "12 dB/oct=1,18 dB/oct=2,24 dB/oct=3,30 dB/oct=4,36 dB/oct=5";

const ModuleCase moduleCases[FxModulePopup::numModules] = {
    {"GATE", {{"Attack", "gateAttack", "1.00 ms", "", ""}, {"Release", "gateRelease", "50.00 ms", "", ""}}},
    {"SIDECHAIN",
     {{"Shape", "sidechainShape", "", "Classic=1,Punch=2,Quick=3,Short=4,Shorter=5,Tight=6,Tighter=7", "Classic"}}},
    {"FADE", {{"Curve", "fadeCurve", "", "Linear=1,Quadratic=2,S-Curve=3", "S-Curve"}}},
    {"LO PASS", {{"Q", "lopassQ", "0.71", "", ""}, {"Slope", "lopassSlope", "", slopeItems, "12 dB/oct"}}},
    {"HI PASS", {{"Q", "hipassQ", "0.71", "", ""}, {"Slope", "hipassSlope", "", slopeItems, "12 dB/oct"}}},
    {"PHONE", {}},
    {"SATURATE", {{"Warmth", "saturationWarmth", "50.00 %", "", ""}}},
    {"DISTORT", {{"Tone", "distortionTone", "50.00 %", "", ""}}},
    {"EXCITE", {}},
    {"BITCRUSH", {}},
    {"LOFI", {}},
    {"VINYL", {}},
    {"VIBRATO", {{"Depth", "vibratoDepth", "50.00 %", "", ""}}},
    {"TREMOLO", {{"Depth", "tremoloDepth", "50.00 %", "", ""}}},
    {"TAPESIM", {{"Flutter", "tapesimFlutter", "25.00 %", "", ""}}},
    {"CHORUS", {{"Rate", "chorusRate", "0.60", "", ""}}},
    {"FLANGER", {{"Rate", "flangerRate", "1.00", "", ""}, {"Feedback", "flangerFeedback", "0.00", "", ""}}},
    {"PHASER", {{"Rate", "phaserRate", "1.00", "", ""}}},
    {"DEESS", {{"Threshold", "deesserThreshold", "-20.00", "", ""}}},
    {"DELAY",
     {{"Feedback", "delayFeedback", "0.30", "", ""},
      {"Ping Pong", "delayPingPong", "", "Off=1,On=2", "Off"},
      {"PP Direction", "delayPingPongDirection", "", "Left=1,Right=2", "Left"}}},
    {"REVERB", {{"Pre-Delay", "reverbPreDelay", "0.00 ms", "", ""}, {"Diffuse", "reverbDiffuse", "70.00 %", "", ""}}},
    {"SPREAD", {}},
    {"COMP",
     {{"Ratio", "compressorRatio", "4.00", "", ""},
      {"Attack", "compressorAttack", "1.00 ms", "", ""},
      {"Release", "compressorRelease", "100.00 ms", "", ""}}},
    {"LIMITER", {{"Release", "limiterRelease", "10.00 ms", "", ""}}},
};

TEST_F (PopupFixture, EveryModuleShowsItsRowsFromTheGearButton)
{
    for (int m = 0; m < FxModulePopup::numModules; ++m)
    {
        const auto& c = moduleCases[m];
        SCOPED_TRACE (c.title);
        openModule (m);
        ASSERT_TRUE (popup.isOpen());
        EXPECT_TRUE (popup.isVisible());
        EXPECT_EQ (popup.titleLabel.getText(), c.title);

        const juce::String prefix (EditorLayout::pageModules[m].module);
        std::vector<RowCase> rows{{"Follow", "", "", "Stutter=1,Refresh=2,Inactive=3", "Stutter"}};
        rows.insert (rows.end(), c.rows.begin(), c.rows.end());
        rows.push_back ({"Input Gain", "", "0.00 dB", "", ""});
        rows.push_back ({"Output Gain", "", "0.00 dB", "", ""});
        const auto specs = popup.buildModuleControls (m % 3);
        ASSERT_EQ (popup.getControls().size(), rows.size());
        ASSERT_EQ (specs.size(), rows.size());
        ASSERT_EQ (popup.getCaptionLabels().size(), rows.size());

        for (size_t i = 0; i < rows.size(); ++i)
        {
            const auto& r = rows[i];
            SCOPED_TRACE (r.caption);
            EXPECT_EQ (popup.getCaptionLabels()[i]->getText(), r.caption);
            const juce::String id = i == 0                 ? prefix + "Follow"
                                    : i == rows.size() - 2 ? prefix + "Input"
                                    : i == rows.size() - 1 ? prefix + "Output"
                                                           : juce::String (r.id);
            EXPECT_EQ (specs[i].paramId, id);
            if (juce::String (r.items).isEmpty())
            {
                EXPECT_EQ (specs[i].rangeParamId, id + "Range");
                auto& slider = row<PopupRangeSlider> (i);
                auto* parameter = processor.apvts.getParameter (id);
                EXPECT_EQ (slider.getMinimum(), parameter->getNormalisableRange().start);
                EXPECT_EQ (slider.getMaximum(), parameter->getNormalisableRange().end);
                EXPECT_EQ (valueText (i), r.text);
            }
            else
            {
                auto& box = row<juce::ComboBox> (i);
                EXPECT_EQ (itemsOf (box), r.items);
                EXPECT_EQ (box.getText(), r.chosen);
                EXPECT_TRUE (box.isEnabled());
                EXPECT_EQ (valueText (i), "");
            }
        }

        // Nothing behind the popup can be reached while it is open.
        EXPECT_FALSE (editor->gearButtons[0].isVisible());
        EXPECT_FALSE (editor->inputSlider.isVisible());
        ASSERT_NE (popup.getBlocker(), nullptr);
        EXPECT_TRUE (popup.getBlocker()->isVisible());
        popup.closeButton.onClick();
        EXPECT_FALSE (popup.isVisible());
        EXPECT_TRUE (popup.getControls().empty());
        EXPECT_TRUE (editor->gearButtons[0].isVisible());
        EXPECT_TRUE (editor->inputSlider.isVisible());
    }
}

TEST_F (PopupFixture, NoModuleGivesUnknownAndNoRows)
{
    popup.open (3);
    EXPECT_EQ (popup.titleLabel.getText(), "UNKNOWN");
    EXPECT_TRUE (popup.getControls().empty());
    EXPECT_EQ (popup.getModuleFollowId(), "");
    popup.close();
}

TEST_F (PopupFixture, EachShapeItemSelectsTheShapeItNames)
{
    openModule (1);
    auto& box = row<juce::ComboBox> (1);
    ASSERT_EQ (box.getNumItems(), 7);
    for (int i = 0; i < 7; ++i)
    {
        box.setSelectedItemIndex (i, juce::sendNotificationSync);
        EXPECT_EQ (get ("sidechainShape"), (float)i) << box.getItemText (i);
    }
    for (int shape = 6; shape >= 0; --shape)
    {
        set ("sidechainShape", (float)shape);
        EXPECT_EQ (box.getSelectedItemIndex(), shape);
    }
}

TEST_F (PopupFixture, FollowDropdownCatchesUpWithAChangeFromAnotherThread)
{
    openModule (23);
    auto& follow = row<juce::ComboBox> (0);
    auto& release = row<PopupRangeSlider> (1);
    std::thread automation (
        [this]
        {
            set ("limiterFollow", 2.0f);
            set ("limiterRelease", 40.0f);
            set ("limiterReleaseRange", 60.0f);
        });
    automation.join();
    popup.tick();
    EXPECT_EQ (follow.getText(), "Inactive");
    EXPECT_DOUBLE_EQ (release.getStartValue(), 40.0);
    EXPECT_DOUBLE_EQ (release.getRangeEnd(), 60.0);
    EXPECT_TRUE (release.isShowingRange());
    EXPECT_EQ (valueText (1), "40.00 ms");

    // Equal within 0.001: one thumb.
    std::thread equal ([this] { set ("limiterReleaseRange", 40.0f); });
    equal.join();
    popup.tick();
    EXPECT_FALSE (release.isShowingRange());
}

TEST_F (PopupFixture, RowsFollowTheEditorSize)
{
    openModule (0);
    using R = juce::Rectangle<int>;
    // Row 1 and the close button, worked out by hand: design units times s, truncated; columns centred.
    const std::tuple<int, R, R, R, R> cases[] = {
        {800, {180, 225, 120, 30}, {310, 225, 180, 30}, {500, 225, 120, 30}, {600, 150, 25, 25}},
        {1600, {370, 450, 240, 60}, {620, 450, 360, 60}, {990, 450, 240, 60}, {1200, 300, 50, 50}},
        {400, {85, 112, 60, 15}, {155, 112, 90, 15}, {255, 112, 60, 15}, {300, 75, 12, 12}},
    };
    for (auto [width, caption, control, value, close] : cases)
    {
        editor->setSize (width, width * 3 / 4);
        EXPECT_EQ (popup.getBounds(), editor->getLocalBounds());
        EXPECT_EQ (popup.getCaptionLabels()[1]->getBounds(), caption) << width;
        EXPECT_EQ (popup.getControls()[1]->getBounds(), control) << width;
        EXPECT_EQ (popup.getValueLabels()[1]->getBounds(), value) << width;
        EXPECT_EQ (popup.closeButton.getBounds(), close) << width;
    }
}

//==============================================================================
// Start/end slider and its attachment

juce::MouseEvent mouseAt (juce::Component& c, float x, bool alt, int clicks = 1)
{
    const auto mods =
        alt ? juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier)
            : juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const juce::Point<float> position (x, c.getHeight() / 2.0f);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             juce::Time::getCurrentTime(), position, juce::Time::getCurrentTime(), clicks, false);
}

void drag (PopupRangeSlider& slider, float from, float to, bool alt)
{
    slider.mouseDown (mouseAt (slider, from, alt));
    slider.mouseDrag (mouseAt (slider, (from + to) / 2.0f, alt));
    slider.mouseDrag (mouseAt (slider, to, alt));
    slider.mouseUp (mouseAt (slider, to, alt));
}

juce::Colour pixelBetween (PopupRangeSlider& slider, double a, double b)
{
    const auto shot = slider.createComponentSnapshot (slider.getLocalBounds());
    const auto x = [&] (double v)
    { return 0.05 * slider.getWidth() + 0.9 * slider.getWidth() * slider.valueToProportionOfLength (v); };
    return shot.getPixelAt ((int)((x (a) + x (b)) / 2.0), slider.getHeight() / 2);
}

TEST_F (PopupFixture, PlainDragMovesStartAndEndAltDragOnlyTheEnd)
{
    openModule (0);
    auto& attack = row<PopupRangeSlider> (1); // gateAttack, 1..100 ms, 180 px wide: 160 px of travel
    ASSERT_EQ (attack.getWidth(), 180);

    drag (attack, 30.0f, 90.0f, false); // half way: 1 + 99 / 2
    EXPECT_FLOAT_EQ (get ("gateAttack"), 50.5f);
    EXPECT_FLOAT_EQ (get ("gateAttackRange"), 50.5f);
    EXPECT_FALSE (attack.isShowingRange());

    drag (attack, 90.0f, 130.0f, true); // three quarters: 75.25, snapped to 0.1 steps
    EXPECT_FLOAT_EQ (get ("gateAttack"), 50.5f);
    EXPECT_NEAR (get ("gateAttackRange"), 75.25f, 0.051f);
    EXPECT_TRUE (attack.isShowingRange());
    EXPECT_EQ (pixelBetween (attack, attack.getStartValue(), attack.getRangeEnd()), juce::Colour (0xFF00FE01));

    drag (attack, 130.0f, -50.0f, true); // past the left end: the range minimum
    EXPECT_FLOAT_EQ (get ("gateAttack"), 50.5f);
    EXPECT_FLOAT_EQ (get ("gateAttackRange"), 1.0f);
    EXPECT_EQ (pixelBetween (attack, attack.getStartValue(), attack.getRangeEnd()), juce::Colour (0xFFFF0000));

    // An Alt click that does not move writes both values unchanged.
    attack.mouseDown (mouseAt (attack, 90.0f, true));
    attack.mouseUp (mouseAt (attack, 90.0f, true));
    EXPECT_FLOAT_EQ (get ("gateAttack"), 50.5f);
    EXPECT_FLOAT_EQ (get ("gateAttackRange"), 1.0f);

    // A double-click puts both back to the default.
    attack.mouseDown (mouseAt (attack, 150.0f, false, 2));
    attack.mouseUp (mouseAt (attack, 150.0f, false, 2));
    attack.mouseDoubleClick (mouseAt (attack, 150.0f, false, 2));
    EXPECT_FLOAT_EQ (get ("gateAttack"), 1.0f);
    EXPECT_FLOAT_EQ (get ("gateAttackRange"), 1.0f);
    EXPECT_DOUBLE_EQ (attack.getStartValue(), 1.0);
    EXPECT_FALSE (attack.isShowingRange());
}

TEST_F (PopupFixture, QSliderPutsThreeInTheMiddle)
{
    openModule (3);
    auto& q = row<PopupRangeSlider> (1);
    EXPECT_NEAR (q.proportionOfLengthToValue (0.5), 3.0, 1e-9);
    drag (q, 50.0f, 90.0f, false);
    EXPECT_NEAR (get ("lopassQ"), 3.0f, 0.0051f);
    EXPECT_EQ (valueText (1), ValueText::formatTwoDecimals (get ("lopassQ")));
}

TEST (PopupRangeSliderAlone, ValuesOutsideTheRangeShowClampedButCountUnclamped)
{
    PopupRangeSlider slider;
    slider.setRange (0.0, 100.0, 0.0);
    slider.setValues (20.0, 80.0);
    EXPECT_DOUBLE_EQ (slider.getStartValue(), 20.0);
    EXPECT_DOUBLE_EQ (slider.getRangeEnd(), 80.0);
    EXPECT_GE (slider.getMaxValue(), 80.0);
    EXPECT_TRUE (slider.isShowingRange());
    slider.setValues (120.0, 100.0);
    EXPECT_DOUBLE_EQ (slider.getStartValue(), 100.0);
    EXPECT_TRUE (slider.isShowingRange()); // 120 against 100, though both show at 100
    slider.setValues (50.0, 50.0005);
    EXPECT_FALSE (slider.isShowingRange());
}

TEST_F (PopupFixture, ASliderWithoutItsParametersWritesNothing)
{
    PopupRangeSlider slider;
    slider.setRange (1.0, 100.0, 0.1);
    slider.setBounds (0, 0, 180, 30);
    RangeSliderParameterAttachment attachment (processor.apvts, "gateAttack", "noSuchRange", slider);
    EXPECT_FALSE (attachment.isConnected());
    EXPECT_FALSE (slider.onDragStart || slider.onDragMove || slider.onDragEnd || slider.onDoubleClick);
    drag (slider, 10.0f, 170.0f, false);
    EXPECT_FLOAT_EQ (get ("gateAttack"), 1.0f);
}

//==============================================================================
// Work queued for the message thread after its owner is gone

TEST_F (PopupFixture, WorkQueuedBeforeThePopupGoesDoesNothingAfterwards)
{
    openModule (19);
    // Changes from another thread leave work behind for the message thread: flags for the popup's next tick and
    // the dropdown attachments' updates.
    const auto automate = [this] (float value)
    {
        std::thread automation (
            [this, value]
            {
                for (auto* id : {"delayFollow", "delayFeedback", "delayFeedbackRange", "delayInput", "delayPingPong"})
                    set (id, value);
            });
        automation.join();
    };
    automate (1.0f);
    popup.close();
    popup.tick();
    EXPECT_TRUE (popup.getControls().empty());

    // Stopping the message loop is for good, so the rest runs in a fresh process of its own.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            openModule (19);
            automate (0.0f);
            editor.reset();
            // Runs everything queued so far, then stops.
            auto* messages = juce::MessageManager::getInstance();
            messages->stopDispatchLoop();
            messages->runDispatchLoop();
            set ("delayFeedback", 0.2f);
            std::_Exit (std::abs (get ("delayFeedback") - 0.2f) < 1.0e-4f ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

//==============================================================================
// Value texts

TEST (PopupValueText, UnitsFollowTheParameterId)
{
    const std::tuple<double, const char*, const char*> cases[] = {
        {0.004, "gateAttack", "0.00 ms"},        {-0.004, "flangerFeedback", "0.00"},
        {1500.0, "compressorRelease", "1.50 s"}, {999.0, "compressorRelease", "999.00 ms"},
        {1000.0, "delayTime", "1.00 s"},         {2500.0, "deesserFreq", "2.50 kHz"},
        {999.0, "exciterFreq", "999.00 Hz"},     {-60.0, "gateInput", "-inf dB"},
        {-59.99, "gateOutput", "-59.99 dB"},     {-60.0, "sidechainVol", "-inf dB"},
        {-60.0, "delayInput", "-inf dB"},        {3.5, "delayOutput", "3.50 dB"},
        {0.5, "delayFeedbackRange", "0.50"},     {1.0, "delayPingPongDirection", "On"},
        {0.5, "delayPingPong", "Off"},           {2.0, "reverbTail", "2.00 s"},
        {30.0, "reverbPreDelay", "30.00 ms"},    {12.0, "delayGain", "12.00 ms"}, // time comes before gain
        {70.0, "reverbDiffuseRange", "70.00 %"}, {25.0, "tapesimFlutter", "25.00 %"},
        {4.0, "compressorRatio", "4.00"},        {-20.0, "deesserThreshold", "-20.00"},
    };
    for (auto [value, id, text] : cases)
        EXPECT_EQ (ValueText::forParameterId (value, id), text) << id << " " << value;
}

TEST (PopupValueLabels, ShowTheirControlsValue)
{
    juce::AudioProcessorValueTreeState* noState = nullptr;
    BNKelvaneAudioProcessor processor;
    PopupCheckbox box;
    PopupParameterSlider slider;
    slider.setRange (0.0, 2000.0, 1.0);
    slider.setValue (1200.0, juce::dontSendNotification);
    juce::ComboBox dropdown;
    const std::tuple<juce::Component*, const char*> cases[] = {{&box, "Off"}, {&slider, "1.20 s"}, {&dropdown, ""}};
    for (auto [control, text] : cases)
    {
        PopupValueLabel label;
        label.setText ("stale", juce::dontSendNotification);
        label.setControl (control);
        label.setParamId ("delayTime");
        label.setApvts (noState);
        label.refresh();
        EXPECT_EQ (label.getText(), "stale"); // nothing without the parameter tree
        label.setApvts (&processor.apvts);
        label.refresh();
        EXPECT_EQ (label.getText(), text);
    }
    box.setToggleState (true, juce::dontSendNotification);
    PopupValueLabel label;
    label.setControl (&box);
    label.setApvts (&processor.apvts);
    label.refresh();
    EXPECT_EQ (label.getText(), "On");
}
} // namespace

namespace
{
// The delay module's settings over page 7, written to editor-screenshots/ for a person to look at.
TEST_F (PopupFixture, ScreenshotOfAnOpenPopup)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("editor-screenshots");
    ASSERT_TRUE (folder.createDirectory());
    set ("delayFeedbackRange", 0.8f);
    for (int width : {800, 1600})
    {
        editor->setSize (width, width * 3 / 4);
        openModule (19);
        const auto shot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        // The panel is light where the page behind it is dark.
        EXPECT_GT (shot.getPixelAt (170 * width / 800, 300 * width / 800).getBrightness(), 0.7f);
        auto file = folder.getChildFile ("popup-delay-" + juce::String (width) + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
        popup.close();
    }
}
} // namespace

// A host recording touch automation keeps what it reads while the touch lasts: each press is one gesture per
// parameter, every step of a drag is written inside it as the pointer moves, and the release writes the final pair.
// A double-click's second press writes the defaults in its gesture.
TEST_F (PopupFixture, ARangeSliderWritesEachDragStepInsideOneGesturePerPress)
{
    openModule (0);
    auto& attack = row<PopupRangeSlider> (1); // gateAttack and its end: 1..100 ms in 0.1 steps over x = 10..170
    GestureRecorder host (processor);
    const auto at = [&] (float x, bool alt, int clicks = 1) { return mouseAt (attack, x, alt, clicks); };
    struct Edit
    {
        const char* name;
        std::function<void()> run;
        const char *start, *startValues, *end, *endValues; // what the host saw of each parameter
    };
    const Edit edits[] = {
        // A double-click that no press of the slider's has reset is an edit of its own.
        {"double-click alone", [&] { attack.mouseDoubleClick (at (138.0f, false, 2)); }, "begin set end", "1.00",
         "begin set end", "1.00"},
        {"plain drag",
         [&]
         {
             attack.mouseDown (at (42.0f, false)); // a fifth of the way: 20.8
             attack.mouseDrag (at (74.0f, false));
             attack.mouseDrag (at (106.0f, false));
             attack.mouseUp (at (106.0f, false));
         },
         "begin set set set set end", "20.80 40.60 60.40 60.40", "begin set set set set end",
         "20.80 40.60 60.40 60.40"},
        {"Alt drag",
         [&]
         {
             attack.mouseDown (at (106.0f, true));
             attack.mouseDrag (at (74.0f, true));
             attack.mouseDrag (at (42.0f, true));
             attack.mouseUp (at (42.0f, true));
         },
         "begin set end", "60.40", "begin set set set end", "40.60 20.80 20.80"},
        {"Alt click",
         [&]
         {
             attack.mouseDown (at (138.0f, true));
             attack.mouseUp (at (138.0f, true));
         },
         "begin set end", "60.40", "begin set end", "20.80"},
        // Alt pressed in the middle of a plain drag: from there on only the end follows the pointer.
        {"Alt pressed during a plain drag",
         [&]
         {
             attack.mouseDown (at (42.0f, false));
             attack.mouseDrag (at (74.0f, false));
             attack.mouseDrag (at (106.0f, true));
             attack.mouseUp (at (106.0f, true));
         },
         "begin set set set end", "20.80 40.60 40.60", "begin set set set set end", "20.80 40.60 60.40 60.40"},
        // The second press of a double-click writes the defaults; the double-click after its release adds nothing.
        // Released at once, the reset outlives the release until the next press ends it.
        {"second click of a double-click",
         [&]
         {
             attack.mouseDown (at (138.0f, false, 2));
             attack.mouseUp (at (138.0f, false, 2));
             attack.mouseDoubleClick (at (138.0f, false, 2));
             EXPECT_EQ (host.trace ("gateAttack"), "begin set");
             attack.mouseDown (at (138.0f, true)); // an Alt click, which writes both as they are
             attack.mouseUp (at (138.0f, true));
         },
         "begin set end begin set end", "1.00 1.00", "begin set end begin set end", "1.00 1.00"},
    };
    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.name);
        host.clear();
        edit.run();
        EXPECT_EQ (host.trace ("gateAttack"), juce::String (edit.start));
        EXPECT_EQ (host.values ("gateAttack"), juce::String (edit.startValues));
        EXPECT_EQ (host.trace ("gateAttackRange"), juce::String (edit.end));
        EXPECT_EQ (host.values ("gateAttackRange"), juce::String (edit.endValues));
    }
}

// Through the window, so that JUCE counts the clicks from the events' times as it does for a person. A host that
// records touch automation reads the touched parameters while the button is down, so what each press writes must be
// there while it is held: a double-click's second press writes the defaults and holds them until its release, and a
// hand that shakes by 2 px meanwhile does not undo them. The first click's value is in the host's hands only from
// the first press to the second.
TEST_F (PopupFixture, ADoubleClickWritesTheDefaultsAtItsSecondPressAndHoldsThemUntilItsRelease)
{
    openModule (0);
    auto& attack = row<PopupRangeSlider> (1); // gateAttack and its end: 1..100 ms in 0.1 steps over x = 10..170
    EditorWindow window (*editor);
    const auto at = [&] (float x) { return window.at (attack, {x, (float)attack.getHeight() / 2.0f}); };
    ASSERT_EQ (editor->getComponentAt (at (42.0f).toInt()), &attack);
    const auto doubleClick = [&] (int secondPressMs)
    {
        window.press (at (138.0f)); // 80.2 ms
        window.later (100);
        window.release (at (138.0f));
        window.later (120);
        window.press (at (138.0f));
        window.later (50);
        window.dragTo (at (140.0f));
        window.later (secondPressMs - 50);
    };
    GestureRecorder host (processor);
    struct Edit
    {
        const char* name;
        std::function<void()> pressAndHold; // up to the last release
        float releaseX;
        const char *held, *heldValues; // what the host saw of each parameter while the button was down
        // And once it was up, as patterns: a reset released sooner than a host can read it outlives the release,
        // written again until it ends.
        const char *released, *releasedValues;
        float result;
    };
    const Edit edits[] = {
        {"plain click",
         [&]
         {
             window.press (at (42.0f));
             window.later (100);
         },
         42.0f, "begin set", "20.80", "begin set set end", "20.80 20.80", 20.8f},
        {"drag",
         [&]
         {
             window.press (at (42.0f));
             window.later (50);
             window.dragTo (at (74.0f));
             window.later (50);
             window.dragTo (at (106.0f));
             window.later (50);
         },
         106.0f, "begin set set set", "20.80 40.60 60.40", "begin set set set set end", "20.80 40.60 60.40 60.40",
         60.4f},
        {"double-click", [&] { doubleClick (100); }, 140.0f, "begin set set end begin set", "80.20 80.20 1.00",
         "begin set set end begin set( set)* end", "80.20 80.20 1.00( 1.00)*", 1.0f},
        // JUCE counts a press held this long as no click at all, so no double-click follows its release.
        {"double-click whose second press is held 400 ms", [&] { doubleClick (400); }, 140.0f,
         "begin set set end begin set", "80.20 80.20 1.00", "begin set set end begin set( set)* end",
         "80.20 80.20 1.00( 1.00)*", 1.0f},
        // A host that takes the touch a moment late plays its lane back over the defaults first: while the press
        // holds them, they are written again.
        {"double-click while the host plays its lane back",
         [&]
         {
             doubleClick (100);
             for (const char* id : {"gateAttack", "gateAttackRange"})
                 set (id, 80.2f);
             attack.resetPress.timerCallback();
         },
         140.0f, "begin set set end begin set set set", "80.20 80.20 1.00 80.20 1.00",
         "begin set set end begin set set set( set)* end", "80.20 80.20 1.00 80.20 1.00( 1.00)*", 1.0f},
        // A second press that moves on is no double-click to JUCE: from there on it drags as any press does.
        {"double-click whose second press drags on",
         [&]
         {
             doubleClick (100);
             window.dragTo (at (106.0f));
             window.later (50);
         },
         106.0f, "begin set set end begin set set", "80.20 80.20 1.00 60.40", "begin set set end begin set set set end",
         "80.20 80.20 1.00 60.40 60.40", 60.4f},
    };
    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.name);
        window.later (1000);
        host.clear();
        edit.pressAndHold();
        for (const char* id : {"gateAttack", "gateAttackRange"})
        {
            EXPECT_EQ (host.trace (id), juce::String (edit.held)) << id;
            EXPECT_EQ (host.values (id), juce::String (edit.heldValues)) << id;
        }
        window.release (at (edit.releaseX));
        ASSERT_TRUE (EditorWindow::tickUntilStopped (attack.resetPress));
        for (const char* id : {"gateAttack", "gateAttackRange"})
        {
            EXPECT_TRUE (std::regex_match (host.trace (id).toStdString(), std::regex (edit.released)))
                << id << ": " << host.trace (id);
            EXPECT_TRUE (std::regex_match (host.values (id).toStdString(), std::regex (edit.releasedValues)))
                << id << ": " << host.values (id);
            EXPECT_NEAR (get (id), edit.result, 1.0e-4f) << id;
        }
        EXPECT_NEAR (attack.getStartValue(), edit.result, 1.0e-4);
        EXPECT_FALSE (attack.isShowingRange());
    }
}

// A double-click whose presses last 2, 15 or 100 ms on the Bitcrusher's Input Gain, from -9 dB: the second press
// writes both defaults, written again while the reset is open (the host plays its lane back over them first), in
// gestures that stay open at least 100 ms even when the button comes up sooner, with the defaults last in them.
TEST_F (PopupFixture, AQuickDoubleClickKeepsTheDefaultsInGesturesOpenLongEnoughForTheHost)
{
    openModule (9);
    const size_t inputRow = popup.getControls().size() - 2;
    auto& input = row<PopupRangeSlider> (inputRow);
    EditorWindow window (*editor);
    const auto point = window.at (input, {(float)input.getWidth() * 0.3f, (float)input.getHeight() / 2.0f});
    ASSERT_EQ (editor->getComponentAt (point.toInt()), &input);
    GestureRecorder host (processor);
    const juce::StringArray ids{"bitcrusherInput", "bitcrusherInputRange"};
    for (const int pressMs : {2, 15, 100})
    {
        SCOPED_TRACE ("presses of " + juce::String (pressMs) + " ms");
        for (const auto& id : ids)
            set (id, -9.0f);
        popup.tick();
        window.later (1000);
        host.clear();
        window.press (point);
        window.hold (pressMs, input.resetPress);
        window.release (point);
        window.later (120);
        const double secondPress = GestureRecorder::now();
        window.press (point);
        for (const auto& id : ids)
            set (id, -9.0f);
        window.hold (pressMs, input.resetPress);
        window.release (point);
        ASSERT_TRUE (EditorWindow::tickUntilStopped (input.resetPress));
        input.resetPress.timerCallback(); // a late tick of the ended timer
        for (const auto& id : ids)
        {
            expectResetGesture (host, id, processor.apvts.getParameter (id)->getDefaultValue(), secondPress);
            EXPECT_NEAR (get (id), 0.0f, 1.0e-4f) << id;
        }
        EXPECT_EQ (host.unbalancedGestures(), "");
        EXPECT_EQ (host.changedOutsideAGesture(), "");
        popup.tick();
        EXPECT_NEAR (input.getStartValue(), 0.0, 1.0e-4);
        EXPECT_FALSE (input.isShowingRange());
    }
}

// Without parameters the slider has nothing to reset to: the second press of a double-click is a plain press.
TEST (PopupRangeSliderAlone, TakesADoubleClicksSecondPressAsAPlainOne)
{
    PopupRangeSlider slider;
    slider.setRange (0.0, 100.0, 0.1);
    slider.setBounds (0, 0, 180, 20);
    slider.setValues (40.0, 40.0);
    EXPECT_NO_THROW ({
        slider.mouseDown (mouseAt (slider, 138.0f, false, 2));
        slider.mouseUp (mouseAt (slider, 138.0f, false, 2));
        slider.mouseDoubleClick (mouseAt (slider, 138.0f, false, 2));
    });
    EXPECT_NEAR (slider.getStartValue(), 80.0, 0.1);
    EXPECT_FALSE (slider.resetPress.isOpen());
}

TEST_F (PopupFixture, ClosingThePopupDuringAPressEndsItsGestures)
{
    openModule (0);
    auto& attack = row<PopupRangeSlider> (1);
    GestureRecorder host (processor);
    attack.mouseDown (mouseAt (attack, 30.0f, false)); // the press writes the value under the pointer
    popup.close();
    EXPECT_EQ (host.trace ("gateAttack") + " | " + host.trace ("gateAttackRange"),
               juce::String ("begin set end | begin set end"));
}

// A reset released at once outlives its release for a moment; closing the popup or the editor then must not leave
// the host holding the parameters.
TEST_F (PopupFixture, ClosingWhileAResetOutlivesItsReleaseEndsItsGestures)
{
    openModule (0);
    auto& attack = row<PopupRangeSlider> (1);
    auto& knob = *editor->moduleKnobs[0];
    GestureRecorder host (processor);
    for (const auto& id : {"gateAttack", "gateAttackRange", "gateThreshold", "gateThresholdRange"})
        set (id, -20.0f);
    host.clear();
    attack.mouseDown (mouseAt (attack, 30.0f, false, 2));
    attack.mouseUp (mouseAt (attack, 30.0f, false, 2));
    ASSERT_TRUE (attack.resetPress.isOpen());
    popup.close();
    EXPECT_EQ (host.trace ("gateAttack") + " | " + host.trace ("gateAttackRange"),
               juce::String ("begin set end | begin set end"));

    const juce::Point<float> onKnob (10.0f, 10.0f);
    const auto press = [&] (bool down)
    {
        const auto mods = juce::ModifierKeys (down ? juce::ModifierKeys::leftButtonModifier : 0);
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), onKnob, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &knob, &knob, now,
                                 onKnob, now, 2, false);
    };
    knob.mouseDown (press (true));
    knob.mouseUp (press (false));
    ASSERT_TRUE (knob.resetPress.isOpen());
    editor.reset();
    EXPECT_EQ (host.trace ("gateThreshold") + " | " + host.trace ("gateThresholdRange"),
               juce::String ("begin set end | begin set end"));
    EXPECT_EQ (host.unbalancedGestures(), "");
}
