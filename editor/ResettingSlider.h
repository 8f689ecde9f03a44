#pragma once

#include "ResetPress.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A slider whose reset to its double-click value reaches a host that records touch automation: the press that
    resets (the second press of a double-click, or a press with Alt alone, JUCE's single-click reset) writes the value
    at once, inside the drag gesture that the press opens and its release closes (see ResetPress). JUCE's own reset
    comes after the release, in a gesture that ends as it begins, where such a host misses it. A double-click's press
    that turns into a drag drags as any press would. */
class ResettingSlider : public juce::Slider
{
public:
    using juce::Slider::Slider;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    double snapValue (double attemptedValue, DragMode) override;

protected:
    ResetPress resetPress;

private:
    /** Whether a press resets, and whether as a double-click's second press. */
    bool resetsOnPress (const juce::MouseEvent&) const;
};
