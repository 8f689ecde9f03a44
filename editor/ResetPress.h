#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

/** What a control knows of a press that reset it to its default, from the press to the end of the reset. The reset
    is written at the press, inside the change gesture that the press opens, so that a host recording touch
    automation reads it while the button is down; the press holds it there until the release, or until a drag shows
    that a double-click's second press was no double-click after all (it moved, or lasted too long: JUCE then counts
    it as a single click). A hand that shakes a little during the press does not undo the reset.

    A host takes the touch a moment after the gesture begins and may play its automation back over what came with
    the press (Ardour 7 does). So while the reset holds, it is written again every repeatMs, and its gesture stays
    open for at least minimumMs after the press even when the button comes up sooner (a quick tap): the control
    hands the end of its gesture to endReset, which runs once that time is up, right after the reset is written
    a last time. A new press, or finish(), ends such a reset at once. */
class ResetPress : public juce::Timer
{
public:
    ResetPress (std::function<void()> writeResetAgain, std::function<void()> endReset)
        : writeAgain (std::move (writeResetAgain)), end (std::move (endReset))
    {
    }

    /** A new press: `reset` when it reset the control, `byDoubleClick` when as a double-click's second press. A reset
        that outlived its release ends first. */
    void press (bool reset, bool byDoubleClick)
    {
        finish();
        state = reset ? State::held : State::none;
        secondPress = reset && byDoubleClick;
        pressedAtMs = juce::Time::getMillisecondCounterHiRes();
        if (reset)
            startTimer (repeatMs);
    }

    /** Whether the press still holds the reset, as of this drag event: drags leave the control alone while it does. */
    bool holds (const juce::MouseEvent& drag)
    {
        if (state == State::held && secondPress && drag.getNumberOfClicks() < 2)
            stop();
        return holds();
    }

    /** Whether the button that reset the control is still down and holds the reset. */
    bool holds() const noexcept { return state == State::held; }

    /** The button came up. True when the control ends its gesture now; false when the reset outlives the release,
        and endReset ends the gesture later. */
    bool release()
    {
        if (state != State::held)
            return true;
        if (elapsedMs() >= minimumMs)
        {
            stop();
            return true;
        }
        state = State::outlived;
        return false;
    }

    /** Ends a reset that outlived its release now; the control is pressed again, rebound or going away. */
    void finish()
    {
        if (state != State::outlived)
            return;
        stop();
        end();
    }

    /** Whether the reset is still open: held, or outliving its release. */
    bool isOpen() const noexcept { return state != State::none; }

    /** Whether the last press was a double-click's second and reset the control: the double-click that JUCE reports
        after its release has nothing left to do. */
    bool byDoubleClick() const noexcept { return secondPress; }

    /** Writes the reset again while it is open, and ends a reset that outlived its release once minimumMs have
        passed since the press. Public for tests, which may fire it without a message loop. */
    void timerCallback() override
    {
        if (state == State::none)
        {
            stopTimer();
            return;
        }
        writeAgain();
        if (state == State::outlived && elapsedMs() >= minimumMs)
        {
            stop();
            end();
        }
    }

    static constexpr int repeatMs = 20;
    static constexpr double minimumMs = 100.0;

private:
    enum class State
    {
        none,
        held,
        outlived
    };

    double elapsedMs() const { return juce::Time::getMillisecondCounterHiRes() - pressedAtMs; }

    void stop()
    {
        state = State::none;
        stopTimer();
    }

    std::function<void()> writeAgain;
    std::function<void()> end;
    State state = State::none;
    bool secondPress = false;
    double pressedAtMs = 0.0;
};
