#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <thread>

/** A component in a window of its own, with the pointer's presses, moves and releases delivered through that window
    as the window system delivers them, on a clock the test moves on: JUCE counts the clicks of a double-click and
    tells a short press from a long press or a drag itself, from the events' times and positions. */
struct EditorWindow
{
    explicit EditorWindow (juce::Component& shown) : editor (shown)
    {
        editor.addToDesktop (0);
        editor.setVisible (true);
    }
    ~EditorWindow()
    {
        juce::ModifierKeys::currentModifiers = {};
        editor.removeFromDesktop();
    }

    /** A press and its release, far enough from any other that no two make a double-click. */
    void click (juce::Point<float> p)
    {
        later (1000);
        press (p);
        later (1000);
        release (p);
        later (1000);
    }

    /** Presses the button, with `keys` (modifier flags) held. */
    void press (juce::Point<float> p, int keys = 0) { send (p, juce::ModifierKeys (leftButton | keys)); }
    /** Moves the pointer with the button held. */
    void dragTo (juce::Point<float> p, int keys = 0) { send (p, juce::ModifierKeys (leftButton | keys)); }
    void release (juce::Point<float> p, int keys = 0) { send (p, juce::ModifierKeys (keys)); }
    void later (int milliseconds) { clock() += milliseconds; }
    /** Moves the events' clock on and lets as much real time pass, firing `timer` every 20 ms while it runs, as
        the message loop would (the tests have none to run): a control's timer runs as it does while a hand holds
        still. */
    void hold (int milliseconds, juce::Timer& timer)
    {
        later (milliseconds);
        tickFor (timer, milliseconds);
    }

    /** Fires `timer` every 20 ms of real time while it runs, for `milliseconds`. */
    static void tickFor (juce::Timer& timer, int milliseconds)
    {
        for (int left = milliseconds; left > 0; left -= 20)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (juce::jmin (20, left)));
            if (left >= 20 && timer.isTimerRunning())
                timer.timerCallback();
        }
    }

    /** Fires `timer` every 20 ms of real time until it stops, for at most two seconds; whether it stopped. */
    static bool tickUntilStopped (juce::Timer& timer)
    {
        for (int left = 2000; left > 0 && timer.isTimerRunning(); left -= 20)
            tickFor (timer, 20);
        return !timer.isTimerRunning();
    }

    /** A point of a child, in the window's coordinates. */
    juce::Point<float> at (juce::Component& child, juce::Point<float> local) const
    {
        return editor.getLocalPoint (&child, local);
    }

    void send (juce::Point<float> p, juce::ModifierKeys mods)
    {
        // JUCE takes only the buttons from the event; the keys held come from what it last saw of the keyboard.
        juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();
        editor.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, clock());
    }

    juce::Component& editor;

private:
    static constexpr int leftButton = juce::ModifierKeys::leftButtonModifier;

    // One clock for every window of the run, so that it never goes back: JUCE would count a press that seems to come
    // before an earlier one as part of a double-click with it.
    static juce::int64& clock()
    {
        static juce::int64 now = juce::Time::currentTimeMillis();
        return now;
    }
};
