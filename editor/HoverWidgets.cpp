/*
 * Mouse handling that decides when a control's value label shows or hides, and that turns typed
 * label text into a slider value. The slider and the caption hover zone ask their ValueLabelHost
 * to fill and show the label on enter or press. They hide it themselves on exit, unless a drag or
 * an open text field holds it. The label paints a rounded box. After an edit it sets its slider
 * inside a drag notification, then asks the host to rewrite every visible label.
 */
#include "HoverWidgets.h"

#include "ValueText.h"

void HoverableSlider::hideLabel()
{
    if (linkedLabel != nullptr && linkedLabel->isVisible())
        linkedLabel->setVisible (false);
}

void HoverableSlider::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    // The host leaves an already visible label alone, so entering again does not overwrite its
    // text.
    if (hasLinks())
        owner->updateValueLabel (linkedLabel);
}

void HoverableSlider::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    // A drag that leaves the slider keeps its label.
    if (hasLinks() && !isMouseButtonDown())
        hideLabel();
}

void HoverableSlider::mouseDown (const juce::MouseEvent& e)
{
    ResettingSlider::mouseDown (e);
    // A press brings back a label that was hidden while the pointer stayed on the slider, for
    // instance after its text field closed.
    if (hasLinks())
        owner->updateValueLabel (linkedLabel);
}

void HoverableSlider::mouseUp (const juce::MouseEvent& e)
{
    ResettingSlider::mouseUp (e);
    // Ends what mouseExit put off: a drag released outside the slider hides the label now.
    if (hasLinks() && !isMouseOver())
        hideLabel();
}

void HoverableLabel::mouseExit (const juce::MouseEvent& e)
{
    juce::Label::mouseExit (e);
    // The open text field covers the label, so the pointer moving onto the field must not hide the
    // label.
    if (owner != nullptr && !isBeingEdited() && isVisible())
        setVisible (false);
}

void HoverableLabel::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (backgroundColour);
    g.fillRoundedRectangle (bounds, cornerRadius);
    g.setColour (outlineColour);
    g.drawRoundedRectangle (bounds, cornerRadius, 1.0f);
    // While the field is open it draws the text, so only the box is painted here.
    if (isBeingEdited())
        return;

    g.setColour (textColour.withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));
    const auto labelFont = getFont();
    g.setFont (labelFont);
    // The number of lines is the label height over the font height, at least 1: a 30 px label with
    // a 12 px font may wrap onto 2 lines.
    g.drawFittedText (getText(), getLocalBounds(), getJustificationType(),
                      juce::jmax (1, (int)((float)getHeight() / labelFont.getHeight())), getMinimumHorizontalScale());
}

juce::TextEditor* HoverableLabel::createEditorComponent()
{
    auto* textEditor = juce::Label::createEditorComponent();
    textEditor->setColour (juce::TextEditor::backgroundColourId, backgroundColour);
    textEditor->setColour (juce::TextEditor::textColourId, textColour);
    textEditor->setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    textEditor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    textEditor->setBorder (juce::BorderSize<int> (0));
    if (textEditor->getJustificationType() != getJustificationType())
        textEditor->setJustification (getJustificationType());
    return textEditor;
}

void HoverableLabel::editorShown (juce::TextEditor* textEditor)
{
    juce::Label::editorShown (textEditor);
    textEditor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    textEditor->setColour (juce::TextEditor::textColourId, textColour);
    textEditor->setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    textEditor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
}

void HoverableLabel::editorAboutToBeHidden (juce::TextEditor* textEditor)
{
    juce::Label::editorAboutToBeHidden (textEditor);
    if (owner != nullptr && !isMouseOver() && isVisible())
        setVisible (false);
}

void HoverableLabel::textWasEdited()
{
    if (linkedSlider == nullptr)
        return;
    // Text the parser cannot read gives no value and leaves the slider as it was.
    if (const auto value = ValueText::parseTyped (getText(), linkedSlider->getTextValueSuffix()))
    {
        // As a drag would, so that the attachment opens a change gesture around the typed value.
        const juce::Slider::ScopedDragNotification gesture (*linkedSlider);
        linkedSlider->setValue (*value, juce::sendNotificationSync);
        linkedSlider->valueWasTyped();
    }
    // Text that set nothing, or set the value the slider already had, still gets the proper display back.
    if (owner != nullptr)
        owner->updateValueLabels();
}

void LabelHoverArea::mouseEnter (const juce::MouseEvent&)
{
    if (owner != nullptr && linkedLabel != nullptr)
        owner->updateValueLabel (linkedLabel);
}

void LabelHoverArea::mouseExit (const juce::MouseEvent&)
{
    // The label lies in front of this zone on the same rectangle, so moving onto the label keeps
    // it up. The false argument leaves the label's own children out of that test.
    if (owner != nullptr && linkedLabel != nullptr && !linkedLabel->isBeingEdited() &&
        !linkedLabel->isMouseOver (false) && linkedLabel->isVisible())
        linkedLabel->setVisible (false);
}
