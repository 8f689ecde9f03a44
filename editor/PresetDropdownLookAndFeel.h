#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The preset dropdown's text and the white popup lists of the preset bar (its dropdown and its menu). The skin
    draws the box itself. Disabled items look like the others and nothing is ticked. */
class PresetDropdownLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) override {}
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    /** Font height of the texts at the editor's scale. */
    float fontHeight() const noexcept { return juce::jlimit (0.1f, 10000.0f, 12.0f * scale); }

    float scale = 1.0f;
};
