#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Puts a value's text into a value label, unless the user is typing into it: juce::Label::setText closes an open
    text field and throws away what was typed, and a parameter that automation, MIDI or a preset moves elsewhere must
    not do that. The label's owner shows the value again once the field has closed. */
inline void showValueText (juce::Label& label, const juce::String& text)
{
    if (label.isBeingEdited() || label.getText() == text)
        return;
    label.setText (text, juce::dontSendNotification);
}
