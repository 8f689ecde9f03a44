/*
 * Draws the controls of a settings-popup row: a value label that polls its row's control every 16
 * ms and formats the value, plus a single-value slider and a checkbox painted in black and white.
 * It also holds a look-and-feel for row dropdowns and their menus. The slider's paint takes its
 * track and thumb geometry from PopupSliderDrawing, which PopupRangeSlider also uses, so both
 * kinds of row line up. The dropdown look-and-feel sizes its fonts through scaledFont from its
 * public scale field, so the owner sets scale before menus are drawn or measured.
 */
#include "PopupControls.h"

#include "PopupRangeSlider.h"
#include "ValueLabelText.h"
#include "ValueText.h"

namespace
{
const juce::Colour black{0xFF000000};
const juce::Colour white{0xFFFFFFFF};
const juce::Colour thumbOutline{0xFF555555};

// Height is 14 times the scale, clamped to 0.1..10000 so that a zero or negative scale still
// yields a usable font; scale 1.5 gives 21.
juce::Font scaledFont (float scale) { return juce::Font (juce::jlimit (0.1f, 10000.0f, 14.0f * scale)); }
} // namespace

namespace PopupSliderDrawing
{
juce::Rectangle<float> track (float width, float height)
{
    // The track is 7% of the height thick and spans 90% of the width, 5% in from each side; a
    // 200x40 slider gives x 10, y 18.6, width 180, height 2.8.
    const float th = 0.07f * height;
    return {0.05f * width, 0.5f * height - th / 2.0f, 0.9f * width, th};
}

void thumb (juce::Graphics& g, float x, float height)
{
    // The radius is 20% of the height and the outline is 3.5% of it; a height of 40 gives a
    // 16-wide circle centred at (x, 20) with a 1.4 outline.
    const float r = 0.2f * height;
    const juce::Rectangle<float> circle (x - r, 0.5f * height - r, 2.0f * r, 2.0f * r);
    g.setColour (white);
    g.fillEllipse (circle);
    g.setColour (thumbOutline);
    g.drawEllipse (circle, 0.035f * height);
}
} // namespace PopupSliderDrawing

//==============================================================================

PopupValueLabel::PopupValueLabel()
{
    setJustificationType (juce::Justification::centredRight);
    setColour (juce::Label::textColourId, black);
    // Polling at 16 ms (about 60 times a second) stands in for parameter listeners; the destructor
    // stops the timer before the label goes away.
    startTimer (16);
}

PopupValueLabel::~PopupValueLabel() { stopTimer(); }

void PopupValueLabel::refresh()
{
    // The label keeps its old text until both setControl and setApvts have been called with
    // non-null values.
    if (control == nullptr || apvts == nullptr)
        return;
    juce::String text;
    // The range slider is tested first because it is itself a juce::Slider; the plain Slider
    // branch would otherwise take it and show getValue instead of its start or end.
    if (auto* range = dynamic_cast<PopupRangeSlider*> (control))
    {
        // Alt shows the end of the sweep, as an Alt-drag edits it.
        const bool alt = juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown();
        text = ValueText::forParameterId (alt ? range->getRangeEnd() : range->getStartValue(), paramId);
    }
    else if (auto* slider = dynamic_cast<juce::Slider*> (control))
        text = ValueText::forParameterId (slider->getValue(), paramId);
    else if (auto* button = dynamic_cast<juce::Button*> (control))
        text = button->getToggleState() ? "On" : "Off";
    // Any other control, a dropdown included, leaves text empty.
    showValueText (*this, text);
}

//==============================================================================

PopupParameterSlider::PopupParameterSlider()
{
    setSliderStyle (juce::Slider::LinearHorizontal);
    // The slider draws only its track and thumb, with no text box.
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

void PopupParameterSlider::paint (juce::Graphics& g)
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    const auto bar = PopupSliderDrawing::track (w, h);
    g.setColour (black);
    g.fillRoundedRectangle (bar, bar.getHeight() / 2.0f);
    // The value's proportion is mapped onto the track; on a 200-wide slider, a value halfway along
    // puts the thumb centre at 10 + 180 * 0.5 = 100, and the ends fall at 10 and 190.
    PopupSliderDrawing::thumb (g, bar.getX() + bar.getWidth() * (float)valueToProportionOfLength (getValue()), h);
}

//==============================================================================

PopupCheckbox::PopupCheckbox() : juce::ToggleButton (juce::String()) { setClickingTogglesState (true); }

void PopupCheckbox::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto width = (float)getWidth();
    const auto height = (float)getHeight();
    // The box is 80% of the smaller side and centred; a 30x20 button gives side 16 at (7, 2).
    const float side = juce::jmin (width, height) * 0.8f;
    const juce::Rectangle<float> box (width / 2.0f - side / 2.0f, height / 2.0f - side / 2.0f, side, side);
    g.setColour (white);
    g.fillRoundedRectangle (box, 2.0f);
    g.setColour (black);
    g.drawRoundedRectangle (box, 2.0f, 1.0f);
    if (getToggleState())
    {
        juce::Path tick;
        // The tick's three points are fractions of the box side, so it scales with the box and is
        // drawn only when toggled on.
        tick.startNewSubPath (box.getX() + 0.2f * side, box.getY() + 0.5f * side);
        tick.lineTo (box.getX() + 0.5f * side, box.getY() + 0.68f * side);
        tick.lineTo (box.getX() + 0.8f * side, box.getY() + 0.2f * side);
        g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    if (highlighted)
    {
        // The highlight is drawn last, as a light-blue overlay at about 30% alpha over both the
        // box and the tick.
        g.setColour (juce::Colours::lightblue.withAlpha ((juce::uint8)0x4C));
        g.fillRoundedRectangle (box, 2.0f);
    }
}

//==============================================================================

PopupDropdownLookAndFeel::PopupDropdownLookAndFeel()
{
    setColour (juce::ComboBox::backgroundColourId, white);
    setColour (juce::ComboBox::textColourId, black);
    setColour (juce::ComboBox::outlineColourId, black);
    setColour (juce::PopupMenu::backgroundColourId, white);
    setColour (juce::PopupMenu::textColourId, black);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xFFD3D3D3));
    setColour (juce::PopupMenu::highlightedTextColourId, black);
}

void PopupDropdownLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (black);
    // The 1-pixel frame matches getPopupMenuBorderSize, which returns 1.
    g.drawRect (0, 0, width, height, 1);
}

void PopupDropdownLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                                  bool, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                                  const juce::String& text, const juce::String&, const juce::Drawable*,
                                                  const juce::Colour* textColour)
{
    g.setFont (getPopupMenuFont());
    const auto menuText = findColour (juce::PopupMenu::textColourId);
    const int h = area.getHeight();
    // A separator gets a half-transparent line across its middle, 4 px in from each side, and no
    // text.
    if (isSeparator)
    {
        const auto y = (float)(area.getY() + h / 2);
        g.setColour (menuText.withAlpha ((juce::uint8)128));
        g.drawLine ((float)area.getX() + 4.0f, y, (float)area.getRight() - 4.0f, y);
        return;
    }
    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (area);
    }
    const auto x = (float)area.getX();
    const auto hf = (float)h;
    if (isTicked)
    {
        // The tick sits in a square column h wide at the row's left, in a band 0.3h tall centred
        // vertically; for h 20 at y 0 the points are (10,10), (12.4,13) and (16,7).
        const float top = (float)area.getY() + hf / 2.0f - 0.15f * hf;
        juce::Path tick;
        tick.startNewSubPath (x + 0.5f * hf, top + 0.15f * hf);
        tick.lineTo (x + 0.62f * hf, top + 0.3f * hf);
        tick.lineTo (x + 0.8f * hf, top);
        g.setColour (black);
        g.strokePath (tick, juce::PathStrokeType (1.0f));
    }
    // A colour passed in by the caller overrides the menu's text colour.
    const auto colour = textColour != nullptr ? *textColour : menuText;
    g.setColour (colour);
    // Text starts h + 4 past the left edge, clear of the tick column, and keeps the same margin on
    // the right for the submenu arrow; a 200-wide, 20-high row gives x + 24 and width 152, and the
    // width is clamped at 0 for narrow rows.
    g.drawFittedText (text, area.getX() + h + 4, area.getY(), juce::jmax (area.getWidth() - 2 * (h + 4), 0), h,
                      juce::Justification::centredLeft, 1);
    if (hasSubMenu)
    {
        const auto right = (float)area.getRight();
        const auto cy = (float)area.getY() + hf / 2.0f;
        juce::Path arrow;
        // The arrow points right, is 8 px tall and 5 px wide, ends 5 px from the right edge, and
        // is filled in the text colour still set.
        arrow.addTriangle (right - 10.0f, cy - 4.0f, right - 10.0f, cy + 4.0f, right - 5.0f, cy);
        g.fillPath (arrow);
    }
}

// The menu and the box take the same scaled font, so their text matches.
juce::Font PopupDropdownLookAndFeel::getPopupMenuFont() { return scaledFont (scale); }

juce::Font PopupDropdownLookAndFeel::getComboBoxFont (juce::ComboBox&) { return scaledFont (scale); }

void PopupDropdownLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                             juce::ComboBox& box)
{
    // The frame is inset 1 px so that its 1-px outline stays inside the box's bounds; its size
    // comes from the box itself.
    const juce::Rectangle<float> frame (1.0f, 1.0f, (float)juce::jmax (box.getWidth() - 2, 0),
                                        (float)juce::jmax (box.getHeight() - 2, 0));
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (frame, 2.0f);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (frame, 2.0f, 1.0f);

    const auto H = (float)height;
    // The arrow points down, is 0.3H wide and 0.2H tall, and starts 0.45H from the right edge;
    // with H 20 and width 100 its corners are (91,8), (94,12) and (97,8), filled in the outline
    // colour.
    const float x0 = (float)width - 0.45f * H;
    const float y0 = 0.4f * H;
    juce::Path arrow;
    arrow.addTriangle (x0, y0, x0 + 0.15f * H, y0 + 0.2f * H, x0 + 0.3f * H, y0);
    g.fillPath (arrow);
}
