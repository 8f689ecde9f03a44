/*
 * Tests the editor's description popup, which covers the whole editor in place of the main
 * controls. The fixture opens the popup in its constructor, so every test starts with it visible.
 * Each test then types into its field and clicks Generate, and calls timerCallback by hand to
 * stand in for the popup's timer. The observed sequence is that the click applies the seeded
 * settings at once, the first tick shows the result, and the second tick closes the popup.
 * Parameter snapshots taken before and after show whether a flow changed anything.
 */
#include "PluginEditor.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
// Reads the normalised value of every parameter in the processor's own order, so two snapshots
// compare equal only when no parameter moved.
std::vector<float> parameterValues (BNKelvaneAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

struct DescriptionPopupFixture : ::testing::Test
{
    // Members are built in declaration order (harness, processor, editor, popup) before this body
    // runs, so the popup reference at the bottom needs descriptionPopup to exist once the editor
    // is constructed, not only after this call.
    DescriptionPopupFixture() { editor.showDescriptionPopup(); }

    // Passing false sets the text without sending a text-change message to the editor's listeners.
    void type (const juce::String& text) { popup.descriptionEditor.setText (text, false); }

    /** The main controls, as a sample: all of them show or hide together. */
    bool mainControlsVisible()
    {
        return editor.mixSlider.isVisible() && editor.presetBar.isVisible() && editor.descriptionButton.isVisible();
    }

    ProcessorHarness harness;
    BNKelvaneAudioProcessor& processor = harness.processor;
    BNKelvaneAudioProcessorEditor editor{processor, processor.apvts};
    AiGenPopup& popup = *editor.descriptionPopup;
};
} // namespace

TEST_F (DescriptionPopupFixture, OpensOverTheWholeEditorInPlaceOfTheMainControls)
{
    EXPECT_TRUE (popup.isVisible());
    EXPECT_EQ (popup.getBounds(), editor.getLocalBounds());
    EXPECT_FALSE (mainControlsVisible());
    EXPECT_FALSE (popup.resultLabel.isVisible());
    EXPECT_FALSE (popup.statusLabel.isVisible());
    // The field and the buttons stack in front of the picture.
    const int n = popup.getNumChildComponents();
    // A higher child index paints later, so the field, Generate and Close must be the last three
    // children, in that order.
    EXPECT_EQ (popup.getIndexOfChildComponent (&popup.descriptionEditor), n - 3);
    EXPECT_EQ (popup.getIndexOfChildComponent (&popup.generateButton), n - 2);
    EXPECT_EQ (popup.getIndexOfChildComponent (&popup.closeButton), n - 1);

    // onClick is called directly, the same path a press of Close takes.
    popup.closeButton.onClick();
    EXPECT_FALSE (popup.isVisible());
    EXPECT_TRUE (mainControlsVisible());
}

TEST_F (DescriptionPopupFixture, ChildrenScaleWithTheEditorTruncatingHalfUnits)
{
    // Each case gives width, height, the field's bounds and the close button's bounds. At 400 by
    // 300, half the 800 layout, the field's y of 180/2 is 90, and the close button's 125/2 = 62.5
    // and 25/2 = 12.5 truncate to 62 and 12.
    const std::tuple<int, int, juce::Rectangle<int>, juce::Rectangle<int>> cases[] = {
        {1600, 1200, {350, 360, 900, 300}, {1200, 250, 50, 50}},
        {400, 300, {87, 90, 225, 75}, {300, 62, 12, 12}},
        {800, 600, {175, 180, 450, 150}, {600, 125, 25, 25}},
    };
    for (const auto& [width, height, field, close] : cases)
    {
        editor.setSize (width, height);
        EXPECT_EQ (popup.descriptionEditor.getBounds(), field) << width;
        EXPECT_EQ (popup.closeButton.getBounds(), close) << width;
    }
}

TEST_F (DescriptionPopupFixture, EmptyTextOrThePlaceholderAsksForADescriptionAndChangesNothing)
{
    const auto before = parameterValues (processor);
    // Covers the empty string, whitespace only, and the placeholder text itself.
    for (const auto* text : {"", "  \n\t ", AiGenPopup::placeholderText})
    {
        SCOPED_TRACE (text);
        type (text);
        // Hiding the label first lets the visibility check below prove that this click showed it.
        popup.resultLabel.setVisible (false);
        popup.generateButtonClicked();
        EXPECT_EQ (popup.resultLabel.getText(), "Please enter a description");
        EXPECT_TRUE (popup.resultLabel.isVisible());
        EXPECT_FALSE (popup.isGenerationPending());
        EXPECT_TRUE (popup.generateButton.isEnabled());
    }
    EXPECT_EQ (parameterValues (processor), before);
    EXPECT_TRUE (popup.isVisible());
}

TEST_F (DescriptionPopupFixture, GenerateAppliesTheSeededDrawingInTheClickAndClosesTwoTicksLater)
{
    const juce::String description = "Dark, WARM! with a long reverb";

    // The same seed gives the same drawing: work out the expected values on another processor.
    ProcessorHarness reference;
    // A second engine with the same seed runs on its own processor to give the values the popup's
    // engine must produce.
    DescriptionEngine expected;
    expected.seed (1234);
    expected.applySettingsText (expected.generateSettingsText (description), reference.processor.apvts);

    popup.getEngine().seed (1234);
    type (description);
    const auto before = parameterValues (processor);
    popup.generateButtonClicked();
    // The parameters already match the reference inside the click, before any tick.
    EXPECT_EQ (parameterValues (processor), parameterValues (reference.processor));
    EXPECT_NE (parameterValues (processor), before);
    EXPECT_TRUE (popup.isGenerationPending());
    EXPECT_FALSE (popup.generateButton.isEnabled());
    EXPECT_EQ (popup.generateButton.getButtonText(), "Generating...");
    EXPECT_EQ (popup.statusLabel.getText(), "Analyzing your description...");
    EXPECT_TRUE (popup.statusLabel.isVisible());

    // A second click before the tick is ignored: nothing is drawn again.
    popup.generateButtonClicked();
    // Still equal to the reference, so the second click drew nothing new.
    EXPECT_EQ (parameterValues (processor), parameterValues (reference.processor));

    // The first tick finishes the generation and re-enables the button, but leaves the popup open.
    popup.timerCallback();
    EXPECT_FALSE (popup.isGenerationPending());
    EXPECT_TRUE (popup.generateButton.isEnabled());
    EXPECT_EQ (popup.generateButton.getButtonText(), "Generate");
    EXPECT_EQ (popup.statusLabel.getText(), "Generation complete!");
    EXPECT_EQ (popup.resultLabel.getText(), "Applied Settings:\n" + expected.getSummaryText());
    EXPECT_TRUE (popup.resultLabel.getText().contains (" parameters applied:\n"));
    EXPECT_TRUE (popup.isVisible()); // the result shows for one tick

    // The second tick closes the popup and brings the main controls back.
    popup.timerCallback();
    EXPECT_FALSE (popup.isVisible());
    EXPECT_TRUE (mainControlsVisible());
    popup.timerCallback(); // the timer has stopped: nothing more happens
    EXPECT_FALSE (popup.isVisible());

    // The typed text is still there at the next opening.
    editor.showDescriptionPopup();
    EXPECT_EQ (popup.descriptionEditor.getText(), description);
}

TEST_F (DescriptionPopupFixture, DescriptionWithoutKeywordsRunsTheWholeFlowAndChangesNothing)
{
    const auto before = parameterValues (processor);
    // Text with no recognised keyword still goes through both ticks and reports that nothing
    // changed.
    type ("qqq xyzzy");
    popup.generateButtonClicked();
    popup.timerCallback();
    EXPECT_EQ (popup.resultLabel.getText(), "Applied Settings:\nNo keywords recognized. Parameters unchanged.");
    popup.timerCallback();
    EXPECT_FALSE (popup.isVisible());
    EXPECT_EQ (parameterValues (processor), before);
}

TEST_F (DescriptionPopupFixture, CloseAreaDuringAGenerationClosesAtOnceAndTheTicksStillFinishIt)
{
    type ("punchy");
    popup.generateButtonClicked();
    // Closing while a generation is pending hides the popup at once.
    popup.closeButton.onClick();
    EXPECT_FALSE (popup.isVisible());
    EXPECT_TRUE (mainControlsVisible());
    // The tick still completes the pending generation even though the popup is hidden.
    popup.timerCallback();
    EXPECT_FALSE (popup.isGenerationPending());
    EXPECT_TRUE (popup.generateButton.isEnabled());
    // The closing tick then leaves the popup hidden and the main controls shown.
    popup.timerCallback();
    EXPECT_FALSE (popup.isVisible());
    EXPECT_TRUE (mainControlsVisible());
}
