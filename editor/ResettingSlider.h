#pragma once

#include "ResetPress.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** A slider whose reset to its double-click value reaches a host that records touch automation: the press that
    resets (the second press of a double-click, or a press with Alt alone, JUCE's single-click reset) writes the value
    at once, inside the drag gesture that the press opens and that ends with its release, or later for a quick tap
    (see ResetPress). JUCE's own reset comes after the release, in a gesture that ends as it begins, where such a host
    misses it. A double-click's press that turns into a drag drags as any press would, from the value it reset to. */
class ResettingSlider : public juce::Slider
{
public:
    using juce::Slider::Slider;
    ~ResettingSlider() override;

    /** The parameter the slider's attachment writes, which a held reset writes again. */
    void setResetParameter (juce::RangedAudioParameter* parameter) noexcept { resetParameter = parameter; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    double snapValue (double attemptedValue, DragMode) override;

    // Public for tests, and for the editor, which ends a reset that outlived its release before it detaches the
    // slider from its parameter.
    ResetPress resetPress{[this] { writeResetAgain(); }, [this] { endHeldRelease(); }};

protected:
    /** Writes the reset value to the host again while the reset is open. */
    virtual void writeResetAgain();
    /** Ends the gestures of a press at its release: the slider's drag, and what a subclass opened with it. */
    virtual void endPressGestures (const juce::MouseEvent& release);

private:
    /** Whether a press resets the slider: a double-click's second press, or a press with Alt alone. */
    bool resetsOnPress (const juce::MouseEvent&) const;
    /** Ends the gestures of a reset that outlived its release. */
    void endHeldRelease();

    juce::RangedAudioParameter* resetParameter = nullptr;
    // The release of a reset that outlives it, until the reset ends.
    std::optional<juce::MouseEvent> heldRelease;
};
