/*
 * Edits two parameters with one knob: the start through the slider and its parameter, and the end
 * written here directly, with change gestures opened and closed around it. An Alt press that is
 * not a double-click's second press drags only the end and bypasses the base slider. Other presses
 * go to the base and, while the pair is linked, copy the start into the end on each drag step.
 * Resets of the start are mirrored onto the end, and paint draws the sweep between the two.
 */
#include "RangeKnobSlider.h"

#include "ParameterGesture.h"
#include "ValueLabelText.h"
#include "ValueText.h"

#include <cmath>

RangeKnobSlider::RangeKnobSlider (ValueLabelHost* host, HoverableLabel* label,
                                  juce::AudioProcessorValueTreeState& state, const juce::String& valueId,
                                  const juce::String& rangeId)
    : HoverableSlider (host, label), apvts (state), valueParamId (valueId), rangeParamId (rangeId)
{
    setResetParameter (valueParameter());
}

// Here, while the end value's gesture can still be ended: the base's destructor no longer knows of it.
RangeKnobSlider::~RangeKnobSlider() { resetPress.finish(); }

void RangeKnobSlider::bindParameters (const juce::String& valueId, const juce::String& rangeId)
{
    valueParamId = valueId;
    rangeParamId = rangeId;
    setResetParameter (valueParameter());
    auto* value = valueParameter();
    auto* range = rangeParameter();
    if (value != nullptr && range != nullptr)
    {
        // Moves the knob in real units without telling listeners, and links the pair only when
        // their normalised values differ by under 1e-6.
        setValue (value->convertFrom0to1 (value->getValue()), juce::dontSendNotification);
        rangeLinked = std::abs (value->getValue() - range->getValue()) < 1e-6f;
    }
    else
    {
        rangeLinked = true;
    }
    repaint();
}

juce::String RangeKnobSlider::rangeText (float normalised) const
{
    auto* range = rangeParameter();
    return ValueText::withUnit (range->convertFrom0to1 (normalised), getTextValueSuffix(), true);
}

void RangeKnobSlider::showRangeValueText()
{
    auto* range = rangeParameter();
    if (range == nullptr || linkedLabel == nullptr)
        return;
    showValueText (*linkedLabel, rangeText (range->getValue()));
    linkedLabel->setVisible (true);
    linkedLabel->toFront (false);
}

void RangeKnobSlider::repaintIfRangeMoved()
{
    // Until the first paint paintedRange is -1, which no normalised value equals, so a call then
    // always repaints.
    if (auto* range = rangeParameter(); range != nullptr && range->getValue() != paintedRange)
        repaint();
}

void RangeKnobSlider::mouseEnter (const juce::MouseEvent& e)
{
    if (!hasLinks())
        return;
    if (e.mods.isAltDown() && rangeParameter() != nullptr)
        showRangeValueText();
    else
        owner->updateValueLabel (linkedLabel);
}

void RangeKnobSlider::mouseDown (const juce::MouseEvent& e)
{
    // Whichever way this press goes, a reset that outlived its release ends here.
    resetPress.finish();
    // The second press of a double-click resets both values, with Alt or without.
    rangeDragActive = e.mods.isAltDown() && e.getNumberOfClicks() < 2 && rangeParameter() != nullptr;
    if (rangeDragActive)
    {
        // The start value stays where it is: the slider never sees this press.
        rangeLinked = false;
        lastMousePosition = e.position;
        showRangeValueText();
        return;
    }
    HoverableSlider::mouseDown (e);
    // The base's press reset the start and still holds it; the end joins, and its gesture stays
    // open until endPressGestures runs.
    if (resetPress.holds())
    {
        // The end joins the start's reset, in a gesture of the press as well.
        beginRangeGesture();
        resetRange();
    }
}

void RangeKnobSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (resetPress.holds (e))
        return;
    auto* range = rangeParameter();
    if ((e.mods.isAltDown() || rangeDragActive) && range != nullptr)
    {
        // Upward is positive, then halved: on a 100-pixel knob, moving up 20 pixels adds 0.1 to
        // the end before clamping to 0..1.
        const float delta = (lastMousePosition.y - e.position.y) / (float)juce::jmax (1, getHeight());
        lastMousePosition = e.position;
        const float normalised = juce::jlimit (0.0f, 1.0f, range->getValue() + delta * 0.5f);
        beginRangeGesture();
        range->setValueNotifyingHost (normalised);
        if (linkedLabel != nullptr && linkedLabel->isVisible())
            showValueText (*linkedLabel, rangeText (normalised));
        repaint();
        return;
    }

    if (hasLinks())
        owner->updateValueLabel (linkedLabel);
    if (isEnabled())
        juce::Slider::mouseDrag (e);
    if (rangeLinked)
    {
        // The end follows the start for the whole drag: one gesture, closed on release.
        beginRangeGesture();
        setRangeToValue();
    }
}

void RangeKnobSlider::mouseUp (const juce::MouseEvent& e)
{
    // The base never saw this press, so it does not get the release either; the end's gesture
    // closes here instead.
    if (rangeDragActive)
    {
        endRangeGesture();
        rangeDragActive = false;
        return;
    }
    HoverableSlider::mouseUp (e);
}

void RangeKnobSlider::endPressGestures (const juce::MouseEvent& release)
{
    // The end's gesture closes together with the base's press gestures, whenever the base ends
    // them.
    endRangeGesture();
    HoverableSlider::endPressGestures (release);
}

void RangeKnobSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A reset written at the second press already reset the end in mouseDown, so nothing is left
    // to do.
    if (resetPress.byDoubleClick())
        return;
    HoverableSlider::mouseDoubleClick (e);
    resetRange();
}

void RangeKnobSlider::writeResetAgain()
{
    HoverableSlider::writeResetAgain();
    resetRange();
}

// A typed start is copied into the end whether or not the two are linked.
void RangeKnobSlider::valueWasTyped() { setRangeToValue(); }

void RangeKnobSlider::setRangeToValue()
{
    if (auto* value = valueParameter())
        writeRange (value->convertTo0to1 ((float)getValue()));
}

void RangeKnobSlider::resetRange()
{
    if (auto* value = valueParameter())
        writeRange (value->getDefaultValue());
    rangeLinked = true;
    repaint();
}

void RangeKnobSlider::writeRange (float normalised)
{
    auto* range = rangeParameter();
    if (valueParameter() == nullptr || range == nullptr)
        return;
    // Inside the open gesture a plain write is enough; outside it the write goes through
    // setValueAsGesture.
    if (rangeGestureActive)
        range->setValueNotifyingHost (normalised);
    else
        setValueAsGesture (*range, normalised);
}

void RangeKnobSlider::endRangeGesture()
{
    if (rangeGestureActive)
        if (auto* range = rangeParameter())
            range->endChangeGesture();
    rangeGestureActive = false;
}

void RangeKnobSlider::beginRangeGesture()
{
    auto* range = rangeParameter();
    if (rangeGestureActive || range == nullptr)
        return;
    range->beginChangeGesture();
    rangeGestureActive = true;
}

void RangeKnobSlider::paint (juce::Graphics& g)
{
    juce::Slider::paint (g);
    auto* value = valueParameter();
    auto* range = rangeParameter();
    if (value == nullptr || range == nullptr)
        return;
    const float v = value->getValue();
    const float r = range->getValue();
    // Recorded before the equal-values return, so repaintIfRangeMoved matches what this paint saw
    // even when no arc is drawn.
    paintedRange = r;
    if (std::abs (v - r) <= 1e-6f)
        return;

    const auto params = getRotaryParameters();
    const float a0 = params.startAngleRadians;
    const float a1 = params.endAngleRadians;
    const float av = a0 + (a1 - a0) * v;
    const float ar = a0 + (a1 - a0) * r;
    const float radius = (float)juce::jmin (getWidth(), getHeight()) * 0.5f * 0.95f;
    const auto square = juce::Rectangle<float> ((float)getWidth() * 0.5f - radius, (float)getHeight() * 0.5f - radius,
                                                2.0f * radius, 2.0f * radius);

    juce::Path marker;
    // ±1/radius radians spans about 2 pixels at the outer edge for any knob size; 0.6 leaves the
    // inner 60% of the radius empty.
    marker.addPieSegment (square, ar - 1.0f / radius, ar + 1.0f / radius, 0.6f);
    g.setColour (juce::Colour (0xFFFFFFFF));
    g.fillPath (marker);

    juce::Path arc;
    arc.addPieSegment (square, juce::jmin (av, ar), juce::jmax (av, ar), 0.6f);
    g.setColour (r > v ? juce::Colour (0xFF00FE01) : juce::Colour (0xFFFF0000));
    g.fillPath (arc);
}
