#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** What the preset bar asks of the desktop: a file chooser, a yes/no question and the web browser.

    Every answer comes back asynchronously on the message thread, possibly after the asker is gone, so each
    callback must check its own target. Tests put a recorder in place of the desktop. */
class DesktopServices
{
public:
    enum class ChooserMode
    {
        open,
        save
    };

    virtual ~DesktopServices() = default;

    /** Asks for one file; `done` gets the chosen file, or a file with an empty path when the user cancelled. */
    virtual void chooseFile (ChooserMode mode, const juce::String& title, const juce::File& startFolder,
                             const juce::String& pattern, std::function<void (const juce::File&)> done) = 0;

    /** Asks a question with a button that agrees and one that cancels; `done` gets true for the first. */
    virtual void confirm (const juce::String& title, const juce::String& message, const juce::String& agreeText,
                          std::function<void (bool)> done) = 0;

    /** Opens a web address in the default browser. */
    virtual void openInBrowser (const juce::URL& address) = 0;

    /** Where a window of the given size goes: centred on `anchor`, then moved (and if need be shrunk) into the
        screen's usable area, so that no part of it starts off-screen. All in one coordinate space. */
    static juce::Rectangle<int> placeOnScreen (juce::Rectangle<int> window, juce::Rectangle<int> anchor,
                                               juce::Rectangle<int> usableArea);

    /** The desktop itself: JUCE's native file chooser, an alert window and the system's browser. The alert window
        sits over the owner's window and inside the screen that shows it. */
    static std::unique_ptr<DesktopServices> createNative (juce::Component* owner);
};
