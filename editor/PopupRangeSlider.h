#pragma once

#include "ResetPress.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

/** A horizontal slider for a start/end pair: the visible thumb is the start; while a range is shown a second thumb
    marks the end, joined by a green bar (end above start) or a red one (end below). A plain drag puts start and end
    on the pointer; an Alt-drag moves only the end. The press calls onDragStart, every step that moves a thumb
    onDragMove, and the release onDragEnd. A double-click's second press calls onDoubleClick right after
    onDragStart, in place of the step to the pointer, and holds the reset as ResetPress describes: a quick second
    press calls onDragEnd a little after its release.
    The slider's minimum thumb holds the start; its maximum thumb is hidden and kept at or above both values. */
class PopupRangeSlider : public juce::Slider
{
public:
    PopupRangeSlider();

    double getStartValue() const { return getMinValue(); }
    double getRangeEnd() const noexcept { return rangeEnd; }
    bool isShowingRange() const noexcept { return showRange; }

    /** Shows a start and an end without notifying anyone; both are clamped to the slider's range, but the range
        shows when the unclamped start differs from the end. */
    void setValues (double start, double end);

    /** Called at a double-click's second press and again while it is held, or on a double-click without one. */
    std::function<void()> onDoubleClick;
    /** Called after a press or a drag step moved the thumbs: `endOnly` when only the end moved (an Alt drag),
        otherwise start and end both sit on the pointer. */
    std::function<void (bool endOnly)> onDragMove;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // Public for tests. While a double-click's reset is open, onDoubleClick writes it again; onDragEnd comes when it
    // ends, which may be after the release.
    ResetPress resetPress{[this]
                          {
                              if (onDoubleClick)
                                  onDoubleClick();
                          },
                          [this]
                          {
                              if (onDragEnd)
                                  onDragEnd();
                          }};

private:
    double valueAt (const juce::MouseEvent&);
    double clampToRange (double value) const;
    void followPointer (double value);

    bool altDragArmed = false;
    bool showRange = false;
    bool altPressPending = false;
    double rangeEnd = 0.0;
};

/** Connects a PopupRangeSlider to a parameter and its `Range` twin in both directions. When either parameter is
    missing the slider gets no callbacks and nothing is written.

    A press is one change gesture on each parameter, open from the press to the release. Inside it every step of the
    drag is written as it happens, the start and the end for a plain drag and only the end for an Alt drag, and the
    release writes both once more before the gesture ends: a host that records touch automation by reading the
    values while the touch lasts sees the whole edit, and the sound follows the pointer. The second press of a
    double-click writes the defaults instead, and the end of its reset (its release, or a moment later after a quick
    one) only ends the gesture.

    Parameter changes may arrive on any thread, the audio thread included, so the listener only raises a flag; the
    owner calls applyPendingUpdate() from its timer on the message thread, and a destroyed attachment leaves
    nothing queued behind it. */
class RangeSliderParameterAttachment : private juce::AudioProcessorValueTreeState::Listener
{
public:
    RangeSliderParameterAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& startId,
                                    const juce::String& endId, PopupRangeSlider& rangeSlider);
    ~RangeSliderParameterAttachment() override;

    /** Moves the slider to the parameters' values (message thread). */
    void updateSliderFromParameters();

    /** Runs updateSliderFromParameters() when a parameter changed since the last call; waits while the slider is
        being dragged, so a late update cannot pull its thumbs away from the pointer. */
    void applyPendingUpdate();

    bool isConnected() const noexcept { return valueParameter != nullptr && rangeParameter != nullptr; }

private:
    void parameterChanged (const juce::String& id, float) override;
    /** Opens both parameters' change gestures, unless they are open; the press calls it. */
    void beginGestures();
    void endGestures();
    /** Writes the values a drag step moved, inside the gestures the press opened. */
    void pushDraggedValues (bool endOnly);
    /** The release: writes both values once more and ends the gestures. */
    void pushBothValues();
    void resetToDefaults();
    /** Writes the end (normalised), and the start unless `endOnly`, unless the attachment is moving the slider. */
    void writeValues (float startNormalised, float endNormalised, bool endOnly);

    juce::AudioProcessorValueTreeState& apvts;
    const juce::String valueParamId;
    const juce::String rangeParamId;
    PopupRangeSlider& slider;
    juce::RangedAudioParameter* const valueParameter;
    juce::RangedAudioParameter* const rangeParameter;
    bool updating = false;
    bool gestureOpen = false;
    // The press that reset both values holds its gestures open with the defaults in them until its release.
    bool defaultsHeld = false;
    std::atomic<bool> updatePending{false};
};
