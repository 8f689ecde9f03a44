/*
 * A modal description popup drawn over the editor: a picture over a PopupBlocker layer, with a
 * text field, a generate button, an invisible close button and two labels, all placed from an 800
 * x 600 design. open stacks the blocker, picture and controls in that order and hides the editor's
 * main controls; close hides them all and shows the main controls again. A click runs the
 * description engine at once; the timer then shows the result on its first tick and closes the
 * popup on the next.
 */
#include "AiGenPopup.h"

#include "PluginEditor.h"
#include "SkinImages.h"

namespace
{
// Design rectangles of the popup's children in the 800 x 600 space.
constexpr DesignRect closeRect{600.0f, 125.0f, 25.0f, 25.0f};
constexpr DesignRect descriptionRect{175.0f, 180.0f, 450.0f, 150.0f};
constexpr DesignRect generateRect{340.0f, 345.0f, 120.0f, 30.0f};
constexpr DesignRect resultRect{175.0f, 385.0f, 450.0f, 100.0f};
constexpr DesignRect statusRect{250.0f, 350.0f, 300.0f, 30.0f};
} // namespace

AiGenPopup::AiGenPopup (BNKelvaneAudioProcessorEditor& owner, juce::AudioProcessorValueTreeState& state)
    : ownerEditor (owner), apvts (state),
      backgroundImage (SkinImages::getInstance()->popupBackground ("popup_description_png"))
{
    closeButton.setClickingTogglesState (false);
    closeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    closeButton.onClick = [this] { close(); };
    closeButton.setAlpha (0.0f); // a hit area over the picture's close mark
    addAndMakeVisible (closeButton);

    descriptionEditor.setMultiLine (true, true);
    descriptionEditor.setReturnKeyStartsNewLine (true);
    descriptionEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFFFFFFFF));
    descriptionEditor.setColour (juce::TextEditor::textColourId, juce::Colour (0xFF000000));
    descriptionEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF000000));
    descriptionEditor.setFont (juce::Font (14.0f));
    // The placeholder gets a fully transparent colour, so it is not seen; generateButtonClicked
    // still treats text equal to it as empty.
    descriptionEditor.setTextToShowWhenEmpty (placeholderText, juce::Colour (0x00000000));
    descriptionEditor.setWantsKeyboardFocus (true);
    descriptionEditor.setPopupMenuEnabled (true);
    descriptionEditor.setEscapeAndReturnKeysConsumed (false);
    addAndMakeVisible (descriptionEditor);

    generateButton.setClickingTogglesState (false);
    generateButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    generateButton.onClick = [this] { generateButtonClicked(); };
    addAndMakeVisible (generateButton);

    resultLabel.setJustificationType (juce::Justification::topLeft);
    resultLabel.setColour (juce::Label::textColourId, juce::Colours::black);
    resultLabel.setColour (juce::Label::backgroundColourId, juce::Colours::white.withAlpha (0.9f));
    resultLabel.setFont (juce::Font (12.0f));
    addChildComponent (resultLabel);

    statusLabel.setJustificationType (juce::Justification::centred);
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (0xFF0000FF));
    statusLabel.setColour (juce::Label::backgroundColourId, juce::Colours::white.withAlpha (0.8f));
    statusLabel.setFont (juce::Font (14.0f, juce::Font::bold));
    addChildComponent (statusLabel);

    backgroundComponent.setImage (backgroundImage, juce::RectanglePlacement::centred);
    addAndMakeVisible (backgroundComponent);
}

AiGenPopup::~AiGenPopup() { stopTimer(); }

void AiGenPopup::open()
{
    // The blocker is made once and kept across opens; each open puts it back on top and sizes it
    // to the popup.
    if (blocker == nullptr)
        blocker = std::make_unique<PopupBlocker>();
    addAndMakeVisible (*blocker);
    blocker->setBounds (getLocalBounds());

    // The picture above the blocker, the field and buttons above the picture.
    removeChildComponent (&backgroundComponent);
    addAndMakeVisible (backgroundComponent);
    backgroundComponent.setBounds (getLocalBounds());
    // Taking each control out and adding it again moves it above the picture, since
    // addAndMakeVisible puts a child in front of its siblings.
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{&closeButton, &descriptionEditor, &generateButton})
    {
        if (c->getParentComponent() != nullptr)
            removeChildComponent (c);
        addAndMakeVisible (c);
    }
    // Labels from an earlier generation start hidden until showLabel brings them back.
    resultLabel.setVisible (false);
    statusLabel.setVisible (false);
    descriptionEditor.setWantsKeyboardFocus (true);
    descriptionEditor.setPopupMenuEnabled (true);
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{&descriptionEditor, &generateButton, &closeButton})
        c->toFront (false);

    ownerEditor.hideMainControls();
    setVisible (true);
    toFront (false);
    resized();
    repaint();
    // Focus is taken last, once the popup is visible and laid out.
    descriptionEditor.grabKeyboardFocus();
}

void AiGenPopup::close()
{
    // The blocker is hidden, not deleted, so the next open reuses it.
    if (blocker != nullptr)
        blocker->setVisible (false);
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &backgroundComponent, &closeButton, &descriptionEditor, &generateButton, &resultLabel, &statusLabel})
        c->setVisible (false);
    ownerEditor.showMainControls();
    setVisible (false);
    repaint();
}

void AiGenPopup::showLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setVisible (true);
    // In front of the picture, which is opaque where the labels lie.
    label.toFront (false);
}

void AiGenPopup::generateButtonClicked()
{
    // A click during a generation is ignored; the flag clears on the timer's first tick after the
    // result.
    if (isGenerating.load())
        return;

    const auto description = descriptionEditor.getText().trim();
    // Whitespace alone also counts as empty, since the text is trimmed first.
    if (description.isEmpty() || description == placeholderText)
    {
        showLabel (resultLabel, "Please enter a description");
        return;
    }

    isGenerating.store (true);
    generateButton.setEnabled (false);
    generateButton.setButtonText ("Generating...");
    showLabel (statusLabel, "Analyzing your description...");
    resultLabel.setVisible (false);

    // Matching is one pass over the text (about 50 ms for a 1 MB paste, far less for typed text), so it runs
    // inside the click.
    engine.applySettingsText (engine.generateSettingsText (description), apvts);

    // The result is ready at once; resultReady hands it to the timer, whose first tick, about 16
    // ms later, shows it.
    resultReady.store (true);
    startTimer (16);
}

void AiGenPopup::timerCallback()
{
    // The tick after a generation closes the popup. The timer is the popup's own, so a close still due when the
    // popup is deleted goes with it.
    if (closeAtNextTick)
    {
        closeAtNextTick = false;
        // A generation started between the two ticks leaves resultReady set, so the timer keeps
        // running and handles that result on its next tick even though the popup closes now.
        if (!resultReady.load())
            stopTimer();
        close();
        return;
    }
    if (!resultReady.load())
        return;

    isGenerating.store (false);
    showLabel (statusLabel, "Generation complete!");
    generateButton.setEnabled (true);
    generateButton.setButtonText ("Generate");
    showLabel (resultLabel, "Applied Settings:\n" + engine.getSummaryText());
    resultReady.store (false);
    closeAtNextTick = true;
}

// Example: a 400 x 400 popup gives s = min(0.5, 0.667) = 0.5, so the field lands at (87, 90) sized
// 225 x 75; the design scales from the top-left corner, not centred, and positions truncate toward
// zero.
void AiGenPopup::resized()
{
    const float s = juce::jmin ((float)getWidth() / 800.0f, (float)getHeight() / 600.0f);
    const auto place = [s] (juce::Component& c, const DesignRect& r)
    { c.setBounds ((int)(r.x * s), (int)(r.y * s), (int)(r.w * s), (int)(r.h * s)); };
    place (closeButton, closeRect);
    place (descriptionEditor, descriptionRect);
    place (generateButton, generateRect);
    place (resultLabel, resultRect);
    place (statusLabel, statusRect);
    backgroundComponent.setBounds (getLocalBounds());
    if (blocker != nullptr)
        blocker->setBounds (getLocalBounds());
}
