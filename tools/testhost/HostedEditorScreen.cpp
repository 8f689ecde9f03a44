/*
 * Drives a hosted plug-in editor from outside this process's component tree. Free helpers pump the
 * JUCE message loop and set parameters. XScreen fakes pointer and key input through XTest and
 * reads pixels back from the root window. HostedEditor loads the plug-in, shows its editor in a
 * native window and maps design-space coordinates to screen points. Each faked event is flushed
 * with XSync and followed by a message-loop run, so the editor can react before the next step.
 */
#include "HostedEditorScreen.h"

// Last: Xlib's macros (None, Bool, Status) clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

bool waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    // The deadline is in millisecond-counter time; between checks the loop pumps messages for 20
    // ms, so a condition is noticed up to about 20 ms late.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        if (condition())
            return true;
        runMessageLoop (20);
    }
    // One last check after the deadline, so a condition that became true during the final dispatch
    // still counts.
    return condition();
}

void runMessageLoop (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

void setFromHost (juce::AudioPluginInstance& plugin, const char* id, float normalised)
{
    if (auto* parameter = findHostedParameter (plugin, id))
        parameter->setValueNotifyingHost (normalised);
    else
        ADD_FAILURE() << "the host sees no parameter " << id;
}

bool hasDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }

//==============================================================================
struct XScreen::Connection
{
    // XOpenDisplay with a null name uses the DISPLAY variable; the pointer stays null when no
    // server is reachable, and isOpen reports that.
    Display* display = XOpenDisplay (nullptr);
};

XScreen::XScreen() : connection (std::make_unique<Connection>()) {}

XScreen::~XScreen()
{
    if (connection->display != nullptr)
        XCloseDisplay (connection->display);
}

bool XScreen::isOpen() const noexcept { return connection->display != nullptr; }

void XScreen::click (juce::Point<int> p)
{
    move (p);
    button (true, 60);
    button (false, 60);
}

void XScreen::move (juce::Point<int> p, int thenMs)
{
    // Screen -1 means the pointer's current screen; x and y are root-window coordinates.
    XTestFakeMotionEvent (connection->display, -1, p.x, p.y, CurrentTime);
    send (thenMs);
}

void XScreen::button (bool down, int thenMs)
{
    // Button 1 is the left button; CurrentTime asks the server to deliver the event without delay.
    XTestFakeButtonEvent (connection->display, 1, down ? True : False, CurrentTime);
    send (thenMs);
}

void XScreen::type (const char* text)
{
    for (const char* c = text; *c != 0; ++c)
    {
        const char name[2] = {*c, 0};
        // Space, minus and point need their keysym names, while a letter or digit is its own
        // keysym name, e.g. 'a' becomes "a".
        press (*c == ' ' ? "space" : *c == '-' ? "minus" : *c == '.' ? "period" : name);
    }
}

void XScreen::press (const char* keyName)
{
    auto* display = connection->display;
    const auto keycode = XKeysymToKeycode (display, XStringToKeysym (keyName));
    XTestFakeKeyEvent (display, keycode, True, CurrentTime);
    XTestFakeKeyEvent (display, keycode, False, CurrentTime);
    // Press and release are queued back to back; send flushes both and then lets 20 ms pass.
    send (20);
}

float XScreen::brightness (juce::Point<int> p)
{
    const auto pixel = pixels ({p.x, p.y, 1, 1});
    if (pixel.empty())
        return -1.0f;
    // Averages the red, green and blue bytes, e.g. 0x204060 gives (32 + 64 + 96) / 3 = 64.
    return (float)(((pixel[0] >> 16) & 0xff) + ((pixel[0] >> 8) & 0xff) + (pixel[0] & 0xff)) / 3.0f;
}

std::vector<juce::uint32> XScreen::pixels (juce::Rectangle<int> area)
{
    auto* display = connection->display;
    // XSync first, so requests already queued on this connection reach the server before the grab.
    XSync (display, False);
    // Grabbing the root window returns whatever window lies on top at each spot; a null image
    // yields an empty result.
    auto* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                             (unsigned int)area.getWidth(), (unsigned int)area.getHeight(), AllPlanes, ZPixmap);
    std::vector<juce::uint32> result;
    if (image == nullptr)
        return result;
    result.reserve ((size_t)area.getWidth() * (size_t)area.getHeight());
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            result.push_back ((juce::uint32) (XGetPixel (image, x, y) & 0xffffff));
    XDestroyImage (image);
    return result;
}

juce::Rectangle<int> XScreen::topWindowOtherThan (juce::Rectangle<int> except)
{
    auto* display = connection->display;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    juce::Rectangle<int> found;
    // XQueryTree lists the root's children bottom to top, so the last viewable match the loop
    // keeps is the topmost one.
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return found;
    for (unsigned int i = 0; i < count; ++i) // bottom to top
    {
        XWindowAttributes a;
        if (XGetWindowAttributes (display, children[i], &a) != 0 && a.map_state == IsViewable)
        {
            const juce::Rectangle<int> r (a.x, a.y, a.width, a.height);
            // Skips `except` and windows one pixel wide or tall; found stays empty when nothing
            // qualifies.
            if (r != except && r.getWidth() > 1 && r.getHeight() > 1)
                found = r;
        }
    }
    // The children array is allocated by Xlib and must be released with XFree.
    XFree (children);
    return found;
}

void XScreen::send (int milliseconds)
{
    XSync (connection->display, False);
    runMessageLoop (milliseconds);
}

//==============================================================================
HostedEditor::HostedEditor()
{
    // loadKelvane has already failed the test here; returning early leaves editor null, so isOpen
    // is false.
    plugin = loadKelvane (sampleRate, blockSize);
    if (plugin == nullptr)
        return;
    // The editor is owned here, not by the window: setContentNonOwned keeps the window from
    // deleting it.
    editor.reset (plugin->createEditorIfNeeded());
    if (editor == nullptr)
        return;
    window = std::make_unique<juce::DocumentWindow> ("Kelvane", juce::Colours::black, 0);
    window->setUsingNativeTitleBar (true);
    window->setContentNonOwned (editor.get(), true);
    window->setTopLeftPosition (40, 40);
    window->setVisible (true);
    // Until the plug-in has drawn its skin over the black window.
    if (screen.isOpen())
        waitFor ([this] { return !covered(); });
}

HostedEditor::~HostedEditor()
{
    // Detaching first keeps the window from pointing at the editor while the editor is being
    // destroyed. The final loop run lets pending messages drain.
    if (window != nullptr)
        window->clearContentComponent();
    editor.reset();
    window.reset();
    runMessageLoop (50);
}

bool HostedEditor::isOpen() const { return editor != nullptr && screen.isOpen(); }

juce::Point<int> HostedEditor::at (float x, float y) const
{
    // No scaling is applied, so one design unit is one pixel; e.g. an editor at (41, 70) and at
    // (10.4, 5.6) give (51, 76).
    return editor->getScreenPosition() + juce::Point<int> (juce::roundToInt (x), juce::roundToInt (y));
}

juce::Rectangle<int> HostedEditor::area (float x, float y, float width, float height) const
{
    return juce::Rectangle<int> (juce::roundToInt (width), juce::roundToInt (height)).withPosition (at (x, y));
}

float HostedEditor::value (const char* id)
{
    auto* parameter = findHostedParameter (*plugin, id);
    if (parameter == nullptr)
    {
        ADD_FAILURE() << "the host sees no parameter " << id;
        return -1.0f;
    }
    return parameter->getValue();
}

void HostedEditor::play (const juce::MidiBuffer& midi)
{
    juce::AudioBuffer<float> audio (2, blockSize);
    audio.clear();
    // Copied because processBlock takes a non-const buffer.
    auto copy = midi;
    plugin->processBlock (audio, copy);
}

// A failed read returns -1 from brightness, which counts as covered.
bool HostedEditor::covered() { return screen.brightness (at (490.0f, 19.0f)) < 120.0f; }
