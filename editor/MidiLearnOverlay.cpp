/*
 * Shows and drives the MIDI learn steps on top of the editor. The constructor styles two buttons
 * that share one spot, and a click on either one cancels learning. refresh picks which button is
 * visible from the manager's learn state and repaints. paint dims the whole editor and draws a
 * panel with the status text, and the panel's size and font follow the overlay's size. In the
 * Captured state, mouseDown maps the parameter that the editor's callback reports under the click.
 */
#include "MidiLearnOverlay.h"

MidiLearnOverlay::MidiLearnOverlay (MidiLearnManager& managerToUse, IdAtPoint idAtPoint, DisplayName displayName)
    : manager (managerToUse), parameterIdAtPoint (std::move (idAtPoint)), parameterDisplayName (std::move (displayName))
{
    // Clicks on the dimmed area land here instead of on the editor controls beneath it.
    setInterceptsMouseClicks (true, true);
    for (auto* button : {&okButton, &cancelButton})
    {
        for (auto id : {juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId})
            button->setColour (id, juce::Colours::white);
        for (auto id : {juce::TextButton::textColourOffId, juce::TextButton::textColourOnId})
            button->setColour (id, juce::Colours::black);
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        // The editor deletes the overlay when the state returns to Idle.
        button->onClick = [this] { manager.cancelLearning(); };
        addAndMakeVisible (*button);
    }
    // Sets the buttons for the state the overlay is built in, as when the editor brings the
    // overlay back while learning is still under way.
    refresh();
}

void MidiLearnOverlay::refresh()
{
    const int state = manager.learnState;
    okButton.setVisible (state == MidiLearnManager::Assigned);
    cancelButton.setVisible (state == MidiLearnManager::Learning || state == MidiLearnManager::Captured);
    resized();
    repaint();
}

juce::String MidiLearnOverlay::getStatusText() const
{
    switch (manager.learnState)
    {
        case MidiLearnManager::Learning:
            return "Touch a MIDI control to begin";
        case MidiLearnManager::Captured:
            return "Now touch a control in the plugin";
        case MidiLearnManager::Assigned:
        {
            const auto& id = manager.lastLearnedParamId;
            // Falls back to the raw parameter id when no name lookup was given.
            const auto name = parameterDisplayName ? parameterDisplayName (id) : id;
            return name + " is now mapped to CC " + juce::String (manager.capturedController) + "  (Ch " +
                   juce::String (manager.capturedChannel) + ")";
        }
        default:
            return {};
    }
}

juce::Rectangle<int> MidiLearnOverlay::getPanelBounds() const
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    const int panelWidth = juce::jlimit (360, 640, (int)(w * 0.55f));
    const int panelHeight = (int)juce::jlimit (120.0f, 200.0f, h * 0.18f);
    // At 800 × 600 the panel is 440 wide (55%) and 120 high (18% is 108, raised to the minimum),
    // centred horizontally and 36 px down.
    return {(getWidth() - panelWidth) / 2, (int)(h * 0.06f), panelWidth, panelHeight};
}

juce::Rectangle<int> MidiLearnOverlay::getTextBounds() const
{
    const auto panel = getPanelBounds();
    // Clear of the panel's sides and top, and of the buttons at its bottom.
    return {panel.getX() + 24, panel.getY() + 16, juce::jmax (0, panel.getWidth() - 48),
            juce::jmax (0, panel.getHeight() - 76)};
}

float MidiLearnOverlay::getFontHeight() const
{
    // A 120 px panel gives a 19.2 px font; from about 138 px of panel height the 22 cap holds.
    return juce::jlimit (0.1f, 10000.0f, juce::jmin ((float)getPanelBounds().getHeight() * 0.16f, 22.0f));
}

void MidiLearnOverlay::resized()
{
    const auto panel = getPanelBounds();
    // OK and Cancel share one 110 × 30 spot, 14 px above the panel's bottom, and refresh shows at
    // most one of them.
    const juce::Rectangle<int> buttonArea{panel.getX() + panel.getWidth() / 2 - 55, panel.getBottom() - 44, 110, 30};
    okButton.setBounds (buttonArea);
    cancelButton.setBounds (buttonArea);
}

void MidiLearnOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8)184));
    const auto panel = getPanelBounds().toFloat();
    g.setColour (juce::Colour::fromRGB (28, 28, 28));
    g.fillRoundedRectangle (panel, 10.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8)64));
    g.drawRoundedRectangle (panel, 10.0f, 1.5f);

    g.setColour (juce::Colours::white);
    font.setHeight (getFontHeight());
    g.setFont (font);
    g.drawFittedText (getStatusText(), getTextBounds(), juce::Justification::centred, 3);
}

void MidiLearnOverlay::mouseDown (const juce::MouseEvent& event)
{
    if (manager.learnState != MidiLearnManager::Captured)
        return;
    const auto point = event.getPosition();
    // Clicks on the panel itself map nothing; the buttons are children and receive their own
    // clicks.
    if (getPanelBounds().contains (point) || !parameterIdAtPoint)
        return;
    const auto id = parameterIdAtPoint (point);
    // There is nothing to map without a control under the click or a captured controller number.
    if (id.isEmpty() || manager.capturedController < 0)
        return;
    manager.assignMapping (id);
}
