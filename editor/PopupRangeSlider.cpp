#include "PopupRangeSlider.h"

#include "PopupControls.h"

#include <cmath>
#include <utility>

namespace
{
bool altHeld (const juce::MouseEvent& e) { return e.mods.isAltDown(); }
} // namespace

PopupRangeSlider::PopupRangeSlider() : juce::Slider ("Range")
{
    setSliderStyle (juce::Slider::TwoValueHorizontal);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

double PopupRangeSlider::clampToRange (double value) const { return juce::jlimit (getMinimum(), getMaximum(), value); }

void PopupRangeSlider::setValues (double start, double end)
{
    rangeEnd = clampToRange (end);
    const double clampedStart = clampToRange (start);
    setMaxValue (juce::jmax (rangeEnd, clampedStart), juce::dontSendNotification, false);
    setMinValue (clampedStart, juce::dontSendNotification, false);
    showRange = std::abs (rangeEnd - start) > 0.001;
    repaint();
}

double PopupRangeSlider::valueAt (const juce::MouseEvent& e)
{
    const double p = juce::jlimit (0.0, 1.0, (double)(e.position.x - 10.0f) / (double)(getWidth() - 20));
    return clampToRange (proportionOfLengthToValue (p));
}

void PopupRangeSlider::followPointer (double value)
{
    setMaxValue (juce::jmax (rangeEnd, value), juce::dontSendNotification, false);
    setMinValue (value, juce::dontSendNotification, false);
    rangeEnd = value;
}

void PopupRangeSlider::mouseEnter (const juce::MouseEvent& e)
{
    if (altHeld (e))
    {
        showRange = true;
        repaint();
    }
}

// juce::Slider's own press would move whichever thumb lies nearest, the hidden one included, and report a drag end
// of its own; the press and the release are handled here instead.
void PopupRangeSlider::mouseDown (const juce::MouseEvent& e)
{
    // The second press of a double-click resets both values at once, inside the gesture that the press opens.
    resetPress.press (e.getNumberOfClicks() >= 2 && onDoubleClick != nullptr, true);
    altDragArmed = altHeld (e) && !resetPress.holds();
    showRange = altDragArmed;
    altPressPending = altDragArmed;
    if (!altDragArmed && !resetPress.holds())
        followPointer (valueAt (e));
    repaint();
    if (onDragStart)
        onDragStart();
    if (resetPress.holds())
        onDoubleClick();
    else if (!altDragArmed && onDragMove)
        onDragMove (false);
}

void PopupRangeSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (resetPress.holds (e))
        return;
    const double v = valueAt (e);
    const bool endOnly = altHeld (e) || altDragArmed;
    if (endOnly)
    {
        showRange = true;
        rangeEnd = v;
        setMaxValue (juce::jmax (v, getStartValue()), juce::dontSendNotification, false);
    }
    else
    {
        showRange = false;
        followPointer (v);
    }
    repaint();
    if (onDragMove)
        onDragMove (endOnly);
}

void PopupRangeSlider::mouseUp (const juce::MouseEvent& e)
{
    const bool pressEnds = resetPress.release();
    if (altPressPending)
        altPressPending = false;
    else
    {
        if (!altHeld (e))
        {
            showRange = false;
            repaint();
        }
        altDragArmed = false;
    }
    if (pressEnds && onDragEnd)
        onDragEnd();
}

void PopupRangeSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // Its second press has reset both values already.
    if (onDoubleClick && !resetPress.byDoubleClick())
        onDoubleClick();
}

void PopupRangeSlider::paint (juce::Graphics& g)
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    const auto bar = PopupSliderDrawing::track (w, h);
    const float corner = bar.getHeight() / 2.0f;
    g.setColour (juce::Colour (0xFF000000));
    g.fillRoundedRectangle (bar, corner);

    const auto xAt = [this, &bar] (double value)
    { return bar.getX() + bar.getWidth() * (float)valueToProportionOfLength (value); };
    const float xs = xAt (getStartValue());
    const float xe = xAt (rangeEnd);
    if (showRange && std::abs (xe - xs) > 0.0f)
    {
        g.setColour (xe >= xs ? juce::Colour (0xFF00FE01) : juce::Colour (0xFFFF0000));
        g.fillRoundedRectangle (juce::jmin (xs, xe), bar.getY(), std::abs (xe - xs), bar.getHeight(), corner);
    }
    PopupSliderDrawing::thumb (g, xs, h);
    if (showRange)
        PopupSliderDrawing::thumb (g, xe, h);
}

//==============================================================================

RangeSliderParameterAttachment::RangeSliderParameterAttachment (juce::AudioProcessorValueTreeState& state,
                                                                const juce::String& startId, const juce::String& endId,
                                                                PopupRangeSlider& rangeSlider)
    : apvts (state), valueParamId (startId), rangeParamId (endId), slider (rangeSlider),
      valueParameter (state.getParameter (startId)), rangeParameter (state.getParameter (endId))
{
    if (!isConnected())
        return;
    apvts.addParameterListener (valueParamId, this);
    apvts.addParameterListener (rangeParamId, this);
    updateSliderFromParameters();
    slider.onDragStart = [this] { beginGestures(); };
    slider.onDragMove = [this] (bool endOnly) { pushDraggedValues (endOnly); };
    slider.onDragEnd = [this] { pushBothValues(); };
    slider.onDoubleClick = [this] { resetToDefaults(); };
}

RangeSliderParameterAttachment::~RangeSliderParameterAttachment()
{
    if (!isConnected())
        return;
    apvts.removeParameterListener (valueParamId, this);
    apvts.removeParameterListener (rangeParamId, this);
    // The slider may outlive this attachment for a moment; its callbacks must not reach a dead one.
    slider.onDragStart = nullptr;
    slider.onDragMove = nullptr;
    slider.onDragEnd = nullptr;
    slider.onDoubleClick = nullptr;
    // Closed in the middle of a press: the host must not be left holding the parameters.
    endGestures();
}

void RangeSliderParameterAttachment::parameterChanged (const juce::String& id, float)
{
    // Any thread: only a flag, no allocation and no message.
    if (id == valueParamId || id == rangeParamId)
        updatePending.store (true, std::memory_order_release);
}

void RangeSliderParameterAttachment::applyPendingUpdate()
{
    if (slider.isMouseButtonDown() || !updatePending.exchange (false, std::memory_order_acq_rel))
        return;
    updateSliderFromParameters();
}

void RangeSliderParameterAttachment::updateSliderFromParameters()
{
    if (!isConnected() || updating)
        return;
    const juce::ScopedValueSetter<bool> guard (updating, true);
    slider.setValues (valueParameter->convertFrom0to1 (valueParameter->getValue()),
                      rangeParameter->convertFrom0to1 (rangeParameter->getValue()));
}

void RangeSliderParameterAttachment::beginGestures()
{
    if (gestureOpen)
        return;
    gestureOpen = true;
    valueParameter->beginChangeGesture();
    rangeParameter->beginChangeGesture();
}

void RangeSliderParameterAttachment::endGestures()
{
    if (!gestureOpen)
        return;
    gestureOpen = false;
    valueParameter->endChangeGesture();
    rangeParameter->endChangeGesture();
}

void RangeSliderParameterAttachment::pushDraggedValues (bool endOnly)
{
    // Normally opened by the press.
    beginGestures();
    defaultsHeld = false;
    writeValues (valueParameter->convertTo0to1 ((float)slider.getStartValue()),
                 rangeParameter->convertTo0to1 ((float)slider.getRangeEnd()), endOnly);
}

void RangeSliderParameterAttachment::pushBothValues()
{
    // Normally opened by the press; a write without one still reaches the host inside a gesture.
    beginGestures();
    // After a reset that nothing has moved since, the defaults stand as written.
    if (!std::exchange (defaultsHeld, false))
        writeValues (valueParameter->convertTo0to1 ((float)slider.getStartValue()),
                     rangeParameter->convertTo0to1 ((float)slider.getRangeEnd()), false);
    endGestures();
}

void RangeSliderParameterAttachment::resetToDefaults()
{
    // Inside the gestures of the press that reset, which its release ends; without a press, an edit of its own.
    const bool pressHolds = gestureOpen;
    beginGestures();
    writeValues (valueParameter->getDefaultValue(), rangeParameter->getDefaultValue(), false);
    defaultsHeld = pressHolds;
    if (!pressHolds)
        endGestures();
    // On the message thread already: show the defaults now rather than on the next tick.
    updatePending.store (false);
    updateSliderFromParameters();
}

void RangeSliderParameterAttachment::writeValues (float startNormalised, float endNormalised, bool endOnly)
{
    if (updating)
        return;
    const juce::ScopedValueSetter<bool> guard (updating, true);
    if (!endOnly)
        valueParameter->setValueNotifyingHost (startNormalised);
    rangeParameter->setValueNotifyingHost (endNormalised);
}
