#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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
    ~EditorWindow() { editor.removeFromDesktop(); }

    /** A press and its release, far enough from any other that no two make a double-click. */
    void click (juce::Point<float> p)
    {
        later (1000);
        press (p);
        later (1000);
        release (p);
        later (1000);
    }

    void press (juce::Point<float> p) { send (p, juce::ModifierKeys::leftButtonModifier); }
    /** Moves the pointer with the button held. */
    void dragTo (juce::Point<float> p) { send (p, juce::ModifierKeys::leftButtonModifier); }
    void release (juce::Point<float> p) { send (p, {}); }
    void later (int milliseconds) { clock() += milliseconds; }

    /** A point of a child, in the window's coordinates. */
    juce::Point<float> at (juce::Component& child, juce::Point<float> local) const
    {
        return editor.getLocalPoint (&child, local);
    }

    void send (juce::Point<float> p, juce::ModifierKeys mods)
    {
        editor.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, clock());
    }

    juce::Component& editor;

private:
    // One clock for every window of the run, so that it never goes back: JUCE would count a press that seems to come
    // before an earlier one as part of a double-click with it.
    static juce::int64& clock()
    {
        static juce::int64 now = juce::Time::currentTimeMillis();
        return now;
    }
};
