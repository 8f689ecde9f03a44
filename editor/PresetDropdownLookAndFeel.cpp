/*
 * Paints the preset bar's popup lists in black on white and places the preset dropdown's label
 * text. All sizes come from the public scale field: fonts 12 * scale high, rows 25 * scale, and
 * the border 2 * scale. JUCE measures items through getIdealPopupMenuItemSize with
 * getPopupMenuFont, the same font drawPopupMenuItem draws with, so measured widths fit the drawn
 * text. drawComboBox draws nothing.
 */
#include "PresetDropdownLookAndFeel.h"

#include <cmath>

namespace
{
// The text starts this far in from the item's left and stops as far from its right.
constexpr int textInset = 5;
} // namespace

void PresetDropdownLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    g.drawRect (0, 0, width, height, 1);
}

void PresetDropdownLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                   bool isSeparator, bool, bool isHighlighted, bool, bool,
                                                   const juce::String& text, const juce::String&, const juce::Drawable*,
                                                   const juce::Colour*)
{
    if (isSeparator)
    {
        const int left = area.getX() + 2;
        const int right = area.getRight() - 2;
        // Very narrow items skip the line rather than drawing one of zero or negative width.
        if (right > left)
        {
            g.setColour (juce::Colour::fromRGB (128, 128, 128));
            g.fillRect (left, area.getY() + area.getHeight() / 2, right - left, 1);
        }
        return;
    }

    if (isHighlighted)
    {
        // The highlight is a light blue at 30% alpha laid over the white background.
        g.setColour (juce::Colour::fromRGB (173, 216, 230).withAlpha (0.3f));
        g.fillRect (area);
    }
    g.setColour (juce::Colours::black);
    g.setFont (getPopupMenuFont());
    // On a 100-wide item the text runs from x + 5 over 90 px; the width never drops below 0, and
    // text that is too long is cut with an ellipsis.
    const auto textArea = area.withTrimmedLeft (textInset).withWidth (juce::jmax (0, area.getWidth() - 2 * textInset));
    g.drawText (text, textArea, juce::Justification::centredLeft, true);
}

void PresetDropdownLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                           int standardMenuItemHeight, int& idealWidth,
                                                           int& idealHeight)
{
    // A row height of zero or less falls back to menuItemHeight; at scale 1 that is 25.
    const int rowHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : menuItemHeight();
    if (isSeparator)
    {
        // A separator is 50 * scale wide and a tenth of the row high, but at least 1; a 25-high
        // row gives 2.
        idealWidth = juce::roundToInt (50.0f * scale);
        idealHeight = juce::jmax (1, rowHeight / 10);
        return;
    }
    idealHeight = rowHeight;
    // A row height of space on either side, as JUCE's own menus have, around the text's full width.
    idealWidth = (int)std::ceil (getPopupMenuFont().getStringWidthFloat (text)) + 2 * juce::jmax (textInset, rowHeight);
}

// At scale 1 the border is 2; at scale 0.2, roundToInt(0.4) gives 0, which is raised to 1.
int PresetDropdownLookAndFeel::getPopupMenuBorderSize() { return juce::jmax (1, juce::roundToInt (2.0f * scale)); }

void PresetDropdownLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label fills the box minus the text inset on each side, so its text lines up with the
    // menu items' text.
    label.setBounds (textInset, 0, box.getWidth() - 2 * textInset, box.getHeight());
    label.setFont (juce::Font (fontHeight()));
    label.setColour (juce::Label::textColourId, juce::Colours::black);
    // Setting the same justification again would repaint the label for nothing.
    if (label.getJustificationType() != juce::Justification::centredLeft)
        label.setJustificationType (juce::Justification::centredLeft);
}
