#pragma once

#include "MidiLearnManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The dimmed layer over the editor while a MIDI controller is being learnt: a panel with one line of guidance,
    Cancel while learning and OK after the mapping. A click on a control while a controller is captured maps it.
    Holds no state of its own: it reads and drives the manager. Message thread only. */
class MidiLearnOverlay : public juce::Component
{
public:
    using IdAtPoint = std::function<juce::String (juce::Point<int>)>;
    using DisplayName = std::function<juce::String (const juce::String&)>;

    MidiLearnOverlay (MidiLearnManager& manager, IdAtPoint parameterIdAtPoint, DisplayName parameterDisplayName);

    /** Follows a learn-state change: which button shows, and the text. */
    void refresh();
    /** The guidance or result line for the manager's learn state. */
    juce::String getStatusText() const;
    /** Where the panel lies, from the overlay's size. */
    juce::Rectangle<int> getPanelBounds() const;
    /** Where the text lies inside the panel, above the buttons. */
    juce::Rectangle<int> getTextBounds() const;
    /** Height of the text's font. */
    float getFontHeight() const;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::TextButton okButton{"OK"};
    juce::TextButton cancelButton{"Cancel"};

private:
    MidiLearnManager& manager;
    IdAtPoint parameterIdAtPoint;
    DisplayName parameterDisplayName;
    juce::Font font{18.0f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearnOverlay)
};
