#pragma once

#include "ResetPress.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** A slider whose reset to its double-click value reaches a host that records touch automation: the press that
    resets (the second press of a double-click, or a press with Alt alone, JUCE's single-click reset) writes the value
    at once, inside the drag gesture that the press opens and its release closes (see ResetPress). JUCE's own reset
    comes after the release, in a gesture that ends as it begins, where such a host misses it. A double-click's press
    that turns into a drag drags as any press would. */
class ResettingSlider : public juce::Slider
{
public:
    using juce::Slider::Slider;

    /** The parameter the slider's attachment writes, which a held reset writes again. */
    void setResetParameter (juce::RangedAudioParameter* parameter) noexcept { resetParameter = parameter; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    double snapValue (double attemptedValue, DragMode) override;

    // Public for tests.
    ResetPress resetPress{[this] { writeResetAgain(); }};

protected:
    /** Writes the reset value to the host again while the press holds it. */
    virtual void writeResetAgain();

private:
    /** Whether a press resets the slider: a double-click's second press, or a press with Alt alone. */
    bool resetsOnPress (const juce::MouseEvent&) const;

    juce::RangedAudioParameter* resetParameter = nullptr;
};
