#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What a control knows of a press that reset it to its default, from the press to the next one. The reset is
    written at the press, so that a host recording touch automation reads it while the button is down; the press
    holds it there until the release, or until a drag shows that a double-click's second press was no double-click
    after all (it moved, or lasted too long: JUCE then counts it as a single click). A hand that shakes a little
    during a double-click does not undo the reset. */
class ResetPress
{
public:
    /** A new press: `reset` when it reset the control, `byDoubleClick` when as a double-click's second press. */
    void press (bool reset, bool byDoubleClick) noexcept
    {
        held = reset;
        secondPress = reset && byDoubleClick;
    }

    /** Whether the press still holds the reset, as of this drag event: drags leave the control alone while it does. */
    bool holds (const juce::MouseEvent& drag) noexcept
    {
        if (held && secondPress && drag.getNumberOfClicks() < 2)
            held = false;
        return held;
    }

    bool holds() const noexcept { return held; }
    void release() noexcept { held = false; }

    /** Whether the last press was a double-click's second and reset the control: the double-click that JUCE reports
        after its release has nothing left to do. */
    bool byDoubleClick() const noexcept { return secondPress; }

private:
    bool held = false;
    bool secondPress = false;
};
