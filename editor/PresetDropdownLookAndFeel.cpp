#include "PresetDropdownLookAndFeel.h"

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
        if (right > left)
        {
            g.setColour (juce::Colour::fromRGB (128, 128, 128));
            g.fillRect (left, area.getY() + area.getHeight() / 2, right - left, 1);
        }
        return;
    }

    if (isHighlighted)
    {
        g.setColour (juce::Colour::fromRGB (173, 216, 230).withAlpha (0.3f));
        g.fillRect (area);
    }
    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (fontHeight()));
    const auto textArea = area.withTrimmedLeft (5).withWidth (juce::jmax (0, area.getWidth() - 10));
    g.drawText (text, textArea, juce::Justification::centredLeft, true);
}

void PresetDropdownLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (5, 0, box.getWidth() - 10, box.getHeight());
    label.setFont (juce::Font (fontHeight()));
    label.setColour (juce::Label::textColourId, juce::Colours::black);
    // Setting the same justification again would repaint the label for nothing.
    if (label.getJustificationType() != juce::Justification::centredLeft)
        label.setJustificationType (juce::Justification::centredLeft);
}
