/*
 * Paints only what the skin image leaves out: a white value ring or pointer wedge for knobs, a
 * gripped thumb for linear sliders, a sync lamp and a toggle frame. The slider and button looks
 * multiply their design sizes by their public scale field, which the owner must keep current,
 * while the knob looks size themselves from their bounds. setUpChildControls sets cursor and focus
 * across a whole component tree.
 */
#include "EditorLookAndFeels.h"

namespace
{
// Opaque white thumb; the outline and fill colours have zero alpha, so anything JUCE draws with
// them stays invisible.
void setKnobColours (juce::LookAndFeel_V4& lf)
{
    lf.setColour (juce::Slider::thumbColourId, juce::Colour (0xFFFFFFFF));
    lf.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0x00FFFFFF));
    lf.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0x00FFFFFF));
}
} // namespace

LargeKnobLookAndFeel::LargeKnobLookAndFeel() { setKnobColours (*this); }

void LargeKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                             float startAngle, float endAngle, juce::Slider&)
{
    const float radius = (float)juce::jmin (width / 2, height / 2) * 0.95f;
    const float cx = (float)x + 0.5f * (float)width;
    const float cy = (float)y + 0.5f * (float)height;
    // Always show a sliver of ring, even at the minimum.
    const float angle = juce::jmax (startAngle + position * (endAngle - startAngle), startAngle + 1.0f / radius);
    juce::Path ring;
    // The minimum of 1 / radius radians is about one pixel of arc at the rim (0.053 rad at radius
    // 19), and the inner proportion of 0.9 makes the band one tenth of the radius thick.
    ring.addPieSegment (cx - radius, cy - radius, 2.0f * radius + 1.0f, 2.0f * radius + 1.0f, startAngle, angle, 0.9f);
    g.setColour (juce::Colour (0xFFFFFFFF));
    g.fillPath (ring);
}

SmallKnobLookAndFeel::SmallKnobLookAndFeel() { setKnobColours (*this); }

void SmallKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                             float startAngle, float endAngle, juce::Slider&)
{
    const float radius = juce::jmin (0.5f * (float)width, 0.5f * (float)height) * 0.95f;
    const float angle = startAngle + position * (endAngle - startAngle);
    juce::Path pointer;
    // The wedge spans 1 / radius radians either side of the value angle, about two pixels of arc
    // at the rim, and its inner proportion of 0.6 leaves the centre open.
    pointer.addPieSegment ((float)x + 0.5f * (float)width - radius, (float)y + 0.5f * (float)height - radius,
                           2.0f * radius, 2.0f * radius, angle - 1.0f / radius, angle + 1.0f / radius, 0.6f);
    g.setColour (juce::Colour (0xFFFFFFFF));
    g.fillPath (pointer);
}

HorizontalSliderLookAndFeel::HorizontalSliderLookAndFeel()
{
    setColour (juce::Slider::trackColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::thumbColourId, juce::Colour (0xFFFFFFFF));
}

void HorizontalSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                    float position, float, float, juce::Slider::SliderStyle style,
                                                    juce::Slider&)
{
    if (style != juce::Slider::LinearHorizontal)
        return;
    const float s = scale;
    const float left = (float)x;
    const float right = (float)(x + width);
    const float centreY = (float)y + 0.5f * (float)height;

    g.setColour (findColour (juce::Slider::trackColourId));
    g.fillRoundedRectangle (left, centreY - 2.0f * s, right - left, 4.0f * s, 2.0f * s);
    g.setColour (findColour (juce::Slider::backgroundColourId));
    // Both fills use colours the constructor makes fully transparent; position is a pixel x,
    // clamped so the value fill never runs past either end.
    const float valueEnd = juce::jlimit (left, right, position);
    g.fillRoundedRectangle (left, centreY - 2.0f * s, valueEnd - left, 4.0f * s, 2.0f * s);

    // The thumb travels inside the slider's bounds.
    const float halfThumb = 9.375f * s;
    const float span = right - left;
    // Maps position linearly so the thumb stays in bounds: with left 0, width 200 and scale 1 its
    // centre runs from 9.375 to 190.625, and a zero-width slider puts it half a thumb in from
    // left.
    const float centre = left + halfThumb + (span - 2.0f * halfThumb) * (span > 0.0f ? (position - left) / span : 0.0f);
    g.setColour (findColour (juce::Slider::thumbColourId));
    g.fillRoundedRectangle (centre - halfThumb, centreY - 3.95f * s, 2.0f * halfThumb, 7.9f * s, 3.95f * s);
    g.setColour (juce::Colour (0xFF000000));
    // Two black grip lines, each 2 * s wide, at centre - 3s and centre + s, with a 2s gap between
    // them.
    g.fillRect (centre - 3.0f * s, centreY - 3.95f * s, 2.0f * s, 7.9f * s);
    g.fillRect (centre + s, centreY - 3.95f * s, 2.0f * s, 7.9f * s);
}

void SyncButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                                  bool)
{
    const float s = scale;
    g.setColour (button.getToggleState() ? juce::Colour::fromRGBA (255, 0, 33, 255) : juce::Colour (0xFF333333));
    // The lamp sits at a fixed place in the button's local space, 12 * scale across from (2, 2) *
    // scale, whatever the button's size.
    g.fillEllipse (2.0f * s, 2.0f * s, 12.0f * s, 12.0f * s);
    g.setColour (juce::Colour (0xFF000000));
    g.drawEllipse (2.0f * s, 2.0f * s, 12.0f * s, 12.0f * s, 2.0f * s);
}

void ToggleFrameLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                                   bool)
{
    if (!button.getToggleState())
        return;
    g.setColour (juce::Colour (0xFFFFFFFF));
    // The 2 * scale stroke is centred on a path inset by scale, so its outer edge meets the
    // button's bounds.
    g.drawRoundedRectangle (button.getLocalBounds().toFloat().reduced (scale), 6.0f * scale, 2.0f * scale);
}

void setUpChildControls (juce::Component& component)
{
    if (dynamic_cast<juce::Button*> (&component) != nullptr || dynamic_cast<juce::Slider*> (&component) != nullptr ||
        dynamic_cast<juce::ComboBox*> (&component) != nullptr)
    {
        component.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        // Buttons and dropdowns want it by default, and a click anywhere that takes no focus itself hands the focus
        // to the first control that wants it.
        component.setWantsKeyboardFocus (false);
    }
    // Only components already in the tree are changed; controls added later need another call.
    for (auto* child : component.getChildren())
        setUpChildControls (*child);
}
