#include "ResettingSlider.h"

namespace
{
// The modifiers with which juce::SliderParameterAttachment leaves a single click to reset.
bool isSingleClickReset (const juce::MouseEvent& e)
{
    return e.mods.withoutMouseButtons() == juce::ModifierKeys (juce::ModifierKeys::altModifier);
}
} // namespace

ResettingSlider::~ResettingSlider() { resetPress.finish(); }

bool ResettingSlider::resetsOnPress (const juce::MouseEvent& e) const
{
    const double resetValue = getDoubleClickReturnValue();
    return isEnabled() && isDoubleClickReturnEnabled() && resetValue >= getMinimum() && resetValue <= getMaximum() &&
           (e.getNumberOfClicks() >= 2 || isSingleClickReset (e));
}

void ResettingSlider::mouseDown (const juce::MouseEvent& e)
{
    resetPress.press (resetsOnPress (e), e.getNumberOfClicks() >= 2);
    if (!resetPress.holds())
    {
        juce::Slider::mouseDown (e);
        return;
    }
    // JUCE's press takes the value a drag starts from out of the value object, and tells its listeners of a change
    // against the value it last set itself. Put there, the reset value is where a drag that this press turns into
    // starts, and the press still reports the change, inside the drag gesture it opens.
    getValueObject() = getDoubleClickReturnValue();
    // The press then moves the value to what snapValue gives while the reset holds: the reset value. Without Alt, or
    // JUCE would reset in a gesture of its own that ends at once.
    const juce::MouseEvent press (e.source, e.position, e.mods.withOnlyMouseButtons(), e.pressure, e.orientation,
                                  e.rotation, e.tiltX, e.tiltY, e.eventComponent, e.originalComponent, e.eventTime,
                                  e.mouseDownPosition, e.mouseDownTime, e.getNumberOfClicks(),
                                  e.mouseWasDraggedSinceMouseDown());
    juce::Slider::mouseDown (press);
}

void ResettingSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (!resetPress.holds (e))
        juce::Slider::mouseDrag (e);
}

void ResettingSlider::mouseUp (const juce::MouseEvent& e)
{
    if (resetPress.release())
        endPressGestures (e);
    else
        heldRelease.emplace (e);
}

void ResettingSlider::endPressGestures (const juce::MouseEvent& release) { juce::Slider::mouseUp (release); }

void ResettingSlider::endHeldRelease()
{
    if (!heldRelease)
        return;
    const auto release = *heldRelease;
    heldRelease.reset();
    endPressGestures (release);
}

void ResettingSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (!resetPress.byDoubleClick())
        juce::Slider::mouseDoubleClick (e);
}

void ResettingSlider::writeResetAgain()
{
    // Whatever the host did with the parameter meanwhile; the attachment moves the slider along.
    if (resetParameter != nullptr)
        resetParameter->setValueNotifyingHost (resetParameter->convertTo0to1 ((float)getDoubleClickReturnValue()));
}

double ResettingSlider::snapValue (double attemptedValue, DragMode dragMode)
{
    if (resetPress.holds() && dragMode != notDragging)
        return getDoubleClickReturnValue();
    return juce::Slider::snapValue (attemptedValue, dragMode);
}
