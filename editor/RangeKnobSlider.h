#pragma once

#include "HoverWidgets.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** A page knob that edits a start value (the slider, attached to its parameter) and an end value (the `Range`
    twin, written here). Alt-drag moves only the end; a plain drag moves both while they are linked; a double-click
    returns both to the default, written at its second press. An arc shows the sweep: green upwards, red downwards. */
class RangeKnobSlider : public HoverableSlider
{
public:
    RangeKnobSlider (ValueLabelHost* host, HoverableLabel* label, juce::AudioProcessorValueTreeState& state,
                     const juce::String& valueId, const juce::String& rangeId);
    ~RangeKnobSlider() override;

    /** Binds the knob to another pair of parameters; relinks them when their values are equal. */
    void bindParameters (const juce::String& valueId, const juce::String& rangeId);

    const juce::String& getValueParamId() const noexcept { return valueParamId; }
    const juce::String& getRangeParamId() const noexcept { return rangeParamId; }
    bool isRangeLinked() const noexcept { return rangeLinked; }

    /** Writes the end value's text into the value label and shows it. */
    void showRangeValueText();

    /** Repaints when the end value moved since the last paint (it changes without the slider knowing). */
    void repaintIfRangeMoved();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void valueWasTyped() override;

protected:
    void writeResetAgain() override;
    void endPressGestures (const juce::MouseEvent& release) override;

private:
    juce::RangedAudioParameter* valueParameter() const { return apvts.getParameter (valueParamId); }
    juce::RangedAudioParameter* rangeParameter() const
    {
        return rangeParamId.isEmpty() ? nullptr : apvts.getParameter (rangeParamId);
    }
    juce::String rangeText (float normalised) const;
    /** Writes the start value into the end. */
    void setRangeToValue();
    /** Returns the end to the default and links it to the start again. */
    void resetRange();
    /** Writes the end (normalised), inside the open drag gesture or as a gesture of its own. */
    void writeRange (float normalised);
    /** Opens the end value's change gesture unless one is open; the press's end closes it. */
    void beginRangeGesture();
    void endRangeGesture();

    juce::AudioProcessorValueTreeState& apvts;
    juce::String valueParamId;
    juce::String rangeParamId;
    bool rangeLinked = true;
    bool rangeGestureActive = false;
    bool rangeDragActive = false;
    juce::Point<float> lastMousePosition;
    float paintedRange = -1.0f;
};
