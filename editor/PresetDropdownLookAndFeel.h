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

    /** The font the items are drawn in, so that JUCE measures the menu with it. */
    juce::Font getPopupMenuFont() override { return juce::Font (fontHeight()); }
    /** An item as wide as its text in the drawn font plus the margins; as high as the row height it is given. */
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    /** The menu's frame, scaled with the editor. */
    int getPopupMenuBorderSize() override;

    /** Font height of the texts at the editor's scale. */
    float fontHeight() const noexcept { return juce::jlimit (0.1f, 10000.0f, 12.0f * scale); }
    /** Row height of the burger menu at the editor's scale (the dropdown's list takes the box's height). */
    int menuItemHeight() const noexcept { return juce::jmax (1, juce::roundToInt (25.0f * scale)); }

    float scale = 1.0f;
};
