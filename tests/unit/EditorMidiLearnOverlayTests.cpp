/*
 * Tests the MIDI learn overlay and how its manager moves through Learning, Captured, Assigned and
 * Idle. The geometry test checks panel, button and text layout against the overlay size. The
 * fixture helpers stand in for the parts that run asynchronously in a host. play pushes a block
 * through processBlock, moveController feeds the manager and then calls its timerCallback, and
 * click or moveController then invokes editor->onLearnStateChanged as the posted change callback
 * would. Later tests close and reopen the editor to show that the learn state lives in the
 * manager, not in the overlay.
 */
#include "PluginEditor.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
using R = juce::Rectangle<int>;

// Builds a single left-button click at the point, with the component as both event and originating
// component so the coordinates are its local ones.
juce::MouseEvent clickAt (juce::Component& c, juce::Point<int> point)
{
    const auto position = point.toFloat();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             juce::Time::getCurrentTime(), position, juce::Time::getCurrentTime(), 1, false);
}

/** A control change as a host's MIDI input delivers it. */
juce::MidiBuffer controlChange (int channel, int controller, int value)
{
    // One controller event at sample offset 0 of the buffer.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (channel, controller, value), 0);
    return midi;
}

struct MidiLearnFixture : ::testing::Test
{
    ProcessorHarness harness;
    BNKelvaneAudioProcessor& processor = harness.processor;
    MidiLearnManager& manager = processor.midiLearnManager;
    std::unique_ptr<BNKelvaneAudioProcessorEditor> editor =
        std::make_unique<BNKelvaneAudioProcessorEditor> (processor, processor.apvts);

    // Valid only while the editor holds an overlay; tests check for null before using it after
    // state changes.
    MidiLearnOverlay& overlay() { return *editor->midiLearnOverlay; }
    /** A click on the overlay, and the editor's job that the manager's change callback posts. */
    void click (juce::Point<int> point)
    {
        overlay().mouseDown (clickAt (overlay(), point));
        // Runs the editor's reaction at once, since no message loop runs to deliver the change
        // callback.
        editor->onLearnStateChanged();
    }

    /** One block through the processor with this MIDI, as the host's audio thread plays it. */
    void play (const juce::MidiBuffer& midi)
    {
        // A cleared stereo buffer of the harness block size, so only the MIDI matters.
        juce::AudioBuffer<float> audio (2, harness.blockSize);
        audio.clear();
        // processBlock takes the MIDI buffer by non-const reference, so it gets a copy.
        auto events = midi;
        processor.processBlock (audio, events);
    }

    /** The host closes the window and opens it again. */
    void reopenEditor()
    {
        // Destroying the old editor first means its teardown, which leaves manager.onChange empty,
        // cannot undo the hook set by the new editor.
        editor.reset();
        // createEditor returns the base editor type; the cast gives null for any other type, and
        // the assertion then ends the helper.
        editor.reset (dynamic_cast<BNKelvaneAudioProcessorEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);
    }

    /** The controller moves on the audio thread; the manager's timer publishes it. */
    void moveController (int channel, int controller)
    {
        // The value 64 is arbitrary; during learning only the channel and controller number are
        // captured.
        manager.processMidi (controlChange (channel, controller, 64));
        manager.timerCallback();
        editor->onLearnStateChanged();
    }
};
} // namespace

TEST (MidiLearnOverlayGeometry, PanelButtonsTextAndFontFollowTheOverlaySize)
{
    ProcessorHarness harness;
    // Both callbacks are null, since only layout is checked here.
    MidiLearnOverlay overlay (harness.processor.midiLearnManager, nullptr, nullptr);
    struct Case
    {
        int width, height;
        R panel, buttons, text;
        float font;
    };
    // Each panel is centred horizontally, as in (800 - 440) / 2 = 180. The text sits 24 px in from
    // each side and 16 px below the panel top, as in 204 - 180 = 24, 440 - 48 = 392 and 52 - 36 =
    // 16. The 110 px buttons centre on the overlay, as in 400 - 55 = 345.
    const Case cases[] = {
        {800, 600, {180, 36, 440, 120}, {345, 112, 110, 30}, {204, 52, 392, 44}, 19.2f},    // height 108 raised to 120
        {1600, 1200, {480, 72, 640, 200}, {745, 228, 110, 30}, {504, 88, 592, 124}, 22.0f}, // both limits
        {400, 300, {20, 18, 360, 120}, {145, 94, 110, 30}, {44, 34, 312, 44}, 19.2f},       // width 220 raised to 360
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        overlay.setSize (c.width, c.height);
        EXPECT_EQ (overlay.getPanelBounds(), c.panel);
        EXPECT_EQ (overlay.okButton.getBounds(), c.buttons);
        EXPECT_EQ (overlay.cancelButton.getBounds(), c.buttons);
        EXPECT_EQ (overlay.getTextBounds(), c.text);
        EXPECT_FLOAT_EQ (overlay.getFontHeight(), c.font);
    }
}

TEST_F (MidiLearnFixture, LearnCycleMapsTheClickedControlToTheMovedController)
{
    editor->startMidiLearn();
    ASSERT_NE (editor->midiLearnOverlay, nullptr);
    EXPECT_EQ (overlay().getBounds(), editor->getLocalBounds());
    EXPECT_EQ (overlay().getStatusText(), "Touch a MIDI control to begin");
    EXPECT_TRUE (overlay().cancelButton.isVisible());
    EXPECT_FALSE (overlay().okButton.isVisible());

    const auto onMix = editor->mixSlider.getBounds().getCentre();
    // A click before any controller has moved leaves the manager in Learning.
    click (onMix); // no controller yet
    EXPECT_EQ (manager.learnState, MidiLearnManager::Learning);

    moveController (3, 74);
    EXPECT_EQ (manager.learnState, MidiLearnManager::Captured);
    EXPECT_EQ (overlay().getStatusText(), "Now touch a control in the plugin");
    EXPECT_TRUE (overlay().cancelButton.isVisible());

    // A click inside the panel or on bare background finds no control, so the capture stays and no
    // mapping is made.
    click (overlay().getPanelBounds().getCentre()); // inside the panel
    click ({400, 300});                             // background without a control
    EXPECT_EQ (manager.learnState, MidiLearnManager::Captured);
    EXPECT_TRUE (manager.getMappings().empty());

    click (onMix);
    EXPECT_EQ (manager.learnState, MidiLearnManager::Assigned);
    // The status text names the control and gives the controller and channel, with two spaces
    // before the channel.
    EXPECT_EQ (overlay().getStatusText(), "Mix is now mapped to CC 74  (Ch 3)");
    EXPECT_TRUE (overlay().okButton.isVisible());
    EXPECT_FALSE (overlay().cancelButton.isVisible());
    ASSERT_EQ (manager.getMappings().size(), 1u);
    EXPECT_EQ (manager.getMappings()[0].paramId, "mix");

    overlay().okButton.onClick();
    // OK returns the manager to Idle, and the change callback then removes the overlay.
    editor->onLearnStateChanged();
    EXPECT_EQ (manager.learnState, MidiLearnManager::Idle);
    EXPECT_EQ (editor->midiLearnOverlay, nullptr);
    EXPECT_EQ (manager.getMappings().size(), 1u); // OK keeps the mapping

    // The mapped controller now drives the mix.
    manager.processMidi (controlChange (3, 74, 0));
    manager.timerCallback();
    EXPECT_EQ (processor.apvts.getRawParameterValue ("mix")->load(), 0.0f);
}

TEST_F (MidiLearnFixture, CancelAfterACaptureEndsWithoutAMapping)
{
    editor->startMidiLearn();
    moveController (1, 20);
    overlay().cancelButton.onClick();
    editor->onLearnStateChanged();
    EXPECT_EQ (manager.learnState, MidiLearnManager::Idle);
    EXPECT_EQ (editor->midiLearnOverlay, nullptr);
    EXPECT_TRUE (manager.getMappings().empty());
}

TEST_F (MidiLearnFixture, WithoutADisplayNameTheResultStartsWithTheParameterId)
{
    // The lookup reports lopassFreq wherever the click lands, and no display-name callback is
    // given, so the id itself appears in the text.
    MidiLearnOverlay bare (
        manager, [] (juce::Point<int>) { return juce::String ("lopassFreq"); }, nullptr);
    bare.setSize (800, 600);
    manager.startLearning();
    manager.processMidi (controlChange (1, 74, 10));
    manager.timerCallback();
    bare.mouseDown (clickAt (bare, {50, 500}));
    EXPECT_EQ (bare.getStatusText(), "lopassFreq is now mapped to CC 74  (Ch 1)");
    // Cancelling empties the status text.
    manager.cancelLearning();
    EXPECT_EQ (bare.getStatusText(), "");
}

TEST_F (MidiLearnFixture, StartingAgainReplacesTheOverlayAndClosingTheEditorUnhooksTheManager)
{
    editor->startMidiLearn();
    const auto* first = editor->midiLearnOverlay.get();
    // A second start replaces the overlay rather than adding one, and the new one goes in front of
    // the popup and the preset bar.
    editor->startMidiLearn();
    EXPECT_NE (editor->midiLearnOverlay.get(), first);
    const auto front = editor->getIndexOfChildComponent (editor->midiLearnOverlay.get());
    EXPECT_GT (front, editor->getIndexOfChildComponent (editor->descriptionPopup.get()));
    EXPECT_GT (front, editor->getIndexOfChildComponent (&editor->presetBar));
    int overlays = 0;
    for (auto* child : editor->getChildren())
        overlays += dynamic_cast<MidiLearnOverlay*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (overlays, 1);

    // Once the editor is closed the manager calls nobody, and keeps its state.
    editor.reset();
    // The destroyed editor's hook is gone from the manager.
    EXPECT_FALSE ((bool)manager.onChange);
    manager.processMidi (controlChange (1, 20, 1));
    manager.timerCallback();
    // The learn still captures a controller with no editor open.
    EXPECT_EQ (manager.learnState, MidiLearnManager::Captured);
    manager.cancelLearning();
}

TEST_F (MidiLearnFixture, ClosingTheWindowWhileLearningKeepsTheLearnThatTheReopenedOverlayFinishes)
{
    // Closed while waiting for a controller: the controller moved in between is the one learned.
    editor->startMidiLearn();
    // Reopening while the manager is Learning rebuilds the overlay in its first state.
    reopenEditor();
    ASSERT_NE (editor->midiLearnOverlay, nullptr);
    EXPECT_EQ (overlay().getBounds(), editor->getLocalBounds());
    EXPECT_EQ (overlay().getStatusText(), "Touch a MIDI control to begin");
    EXPECT_TRUE (overlay().cancelButton.isVisible());
    editor.reset();
    // With no editor open, the controller reaches the manager through the processor's audio path.
    play (controlChange (2, 11, 64));
    manager.timerCallback();

    // Closed after the capture: the reopened overlay asks for the control, and the change callback is back.
    reopenEditor();
    ASSERT_NE (editor->midiLearnOverlay, nullptr);
    EXPECT_EQ (overlay().getStatusText(), "Now touch a control in the plugin");
    ASSERT_TRUE ((bool)manager.onChange);
    click (editor->mixSlider.getBounds().getCentre());
    EXPECT_EQ (overlay().getStatusText(), "Mix is now mapped to CC 11  (Ch 2)");
    overlay().okButton.onClick();
    editor->onLearnStateChanged();
    EXPECT_EQ (editor->midiLearnOverlay, nullptr);

    // Learning is over: the controller drives its parameter instead of being captured, and no overlay returns.
    play (controlChange (2, 11, 0));
    manager.timerCallback();
    EXPECT_EQ (processor.apvts.getRawParameterValue ("mix")->load(), 0.0f);
    reopenEditor();
    // With the manager Idle, a reopened editor shows no overlay.
    EXPECT_EQ (editor->midiLearnOverlay, nullptr);
}
