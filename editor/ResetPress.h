#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

/** What a control knows of a press that reset it to its default, from the press to the next one. The reset is
    written at the press, so that a host recording touch automation reads it while the button is down; the press
    holds it there until the release, or until a drag shows that a double-click's second press was no double-click
    after all (it moved, or lasted too long: JUCE then counts it as a single click). A hand that shakes a little
    during a double-click does not undo the reset.

    A host may take the touch a moment after the gesture begins and play its automation back over what came with the
    press (Ardour 7 does): while the press holds the reset, it is written again every repeatMs, so the host reads it
    once its touch has begun. */
class ResetPress : public juce::Timer
{
public:
    explicit ResetPress (std::function<void()> writeResetAgain) : writeAgain (std::move (writeResetAgain)) {}

    /** A new press: `reset` when it reset the control, `byDoubleClick` when as a double-click's second press. */
    void press (bool reset, bool byDoubleClick)
    {
        held = reset;
        secondPress = reset && byDoubleClick;
        if (held)
            startTimer (repeatMs);
        else
            stopTimer();
    }

    /** Whether the press still holds the reset, as of this drag event: drags leave the control alone while it does. */
    bool holds (const juce::MouseEvent& drag)
    {
        if (held && secondPress && drag.getNumberOfClicks() < 2)
            endHold();
        return held;
    }

    bool holds() const noexcept { return held; }
    void release() { endHold(); }

    /** Whether the last press was a double-click's second and reset the control: the double-click that JUCE reports
        after its release has nothing left to do. */
    bool byDoubleClick() const noexcept { return secondPress; }

    /** Writes the reset again while the press holds it; public for tests, which run no message loop. */
    void timerCallback() override
    {
        if (held)
            writeAgain();
    }

    static constexpr int repeatMs = 20;

private:
    void endHold()
    {
        held = false;
        stopTimer();
    }

    std::function<void()> writeAgain;
    bool held = false;
    bool secondPress = false;
};
