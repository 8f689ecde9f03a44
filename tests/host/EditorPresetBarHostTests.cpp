#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>

// Last: Xlib's macros (None, Bool, Status) clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** The X screen as a user sees it: a pointer and a keyboard that go through the server, and its pixels. The
    hosted editor lives in the bundle's own copy of JUCE, so the tests reach it only this way. */
class XScreen
{
public:
    XScreen() : display (XOpenDisplay (nullptr)) {}
    ~XScreen()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isOpen() const noexcept { return display != nullptr; }

    void click (juce::Point<int> p)
    {
        XTestFakeMotionEvent (display, -1, p.x, p.y, CurrentTime);
        send();
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        send();
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        send();
    }

    /** Types lower-case letters and spaces. */
    void type (const char* text)
    {
        for (const char* c = text; *c != 0; ++c)
        {
            const char name[2] = {*c, 0};
            const auto keysym = *c == ' ' ? XStringToKeysym ("space") : XStringToKeysym (name);
            const auto keycode = XKeysymToKeycode (display, keysym);
            XTestFakeKeyEvent (display, keycode, True, CurrentTime);
            XTestFakeKeyEvent (display, keycode, False, CurrentTime);
            send (20);
        }
    }

    float brightness (juce::Point<int> p)
    {
        auto* image = XGetImage (display, DefaultRootWindow (display), p.x, p.y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return -1.0f;
        const auto pixel = XGetPixel (image, 0, 0);
        XDestroyImage (image);
        return (float)(((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff)) / 3.0f;
    }

    /** The topmost shown window of the screen other than `except`: a menu that just opened. */
    juce::Rectangle<int> topWindowOtherThan (juce::Rectangle<int> except)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        juce::Rectangle<int> found;
        if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
            return found;
        for (unsigned int i = 0; i < count; ++i) // bottom to top
        {
            XWindowAttributes a;
            if (XGetWindowAttributes (display, children[i], &a) != 0 && a.map_state == IsViewable)
            {
                const juce::Rectangle<int> r (a.x, a.y, a.width, a.height);
                if (r != except && r.getWidth() > 1 && r.getHeight() > 1)
                    found = r;
            }
        }
        XFree (children);
        return found;
    }

    /** Hands the queued events to the server, then lets them arrive. */
    void send (int milliseconds = 60)
    {
        XSync (display, False);
        settle (milliseconds);
    }

    /** Lets the host's message loop, and the plug-in's events in it, run. */
    static void settle (int milliseconds = 60)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

private:
    Display* display;
};

/** "MIDI Learn..." in the open menu: under a 2-pixel border, Reset, Save and Load (25 pixels each) and two
    separators, which JUCE draws 2 pixels high. */
juce::Point<int> midiLearnEntry (juce::Rectangle<int> menu)
{
    return {menu.getCentreX(), menu.getY() + 2 + 3 * 25 + 2 * 2 + 12};
}

/** Kelvane with its editor open in a window on the screen, at the design size. */
struct HostedEditor
{
    HostedEditor()
    {
        plugin = loadKelvane (sampleRate, blockSize);
        if (plugin == nullptr)
            return;
        editor.reset (plugin->createEditorIfNeeded());
        if (editor == nullptr)
            return;
        window = std::make_unique<juce::DocumentWindow> ("Kelvane", juce::Colours::black, 0);
        window->setUsingNativeTitleBar (true);
        window->setContentNonOwned (editor.get(), true);
        window->setTopLeftPosition (40, 40);
        window->setVisible (true);
        XScreen::settle (400);
    }

    ~HostedEditor()
    {
        if (window != nullptr)
            window->clearContentComponent();
        editor.reset();
        window.reset();
        XScreen::settle (50);
    }

    bool isOpen() const { return editor != nullptr && screen.isOpen(); }

    /** A point of the editor's 800 x 600 design space on the screen. */
    juce::Point<int> at (float x, float y) const
    {
        return editor->getScreenPosition() + juce::Point<int> (juce::roundToInt (x), juce::roundToInt (y));
    }

    float value (const char* id) { return findHostedParameter (*plugin, id)->getValue(); }

    /** One block of silence with the given MIDI, as the host's audio thread plays it. */
    void play (const juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> audio (2, blockSize);
        audio.clear();
        auto copy = midi;
        plugin->processBlock (audio, copy);
    }

    /** Opens the menu under its button and picks "MIDI Learn..."; true when the overlay then covers the editor. */
    bool startMidiLearnFromTheMenu()
    {
        screen.click (at (262.5f, 19.5f));
        XScreen::settle (200);
        const auto menu = screen.topWindowOtherThan (window->getScreenBounds());
        if (menu.isEmpty())
            return false;
        screen.click (midiLearnEntry (menu));
        XScreen::settle (200);
        return covered();
    }

    // The light preset name box of the skin: any popup or overlay dims it.
    bool covered() { return screen.brightness (at (490.0f, 19.0f)) < 120.0f; }

    XScreen screen;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
};

bool hasDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }

juce::MidiBuffer controlChange (int channel, int controller, int value)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (channel, controller, value), 0);
    return midi;
}

/** Each test opens its own instance and editor; without a display there is nothing to click. */
struct HostedKelvaneEditor : ::testing::Test
{
    void SetUp() override
    {
        if (!hasDisplay())
            GTEST_SKIP() << "no X display";
        hosted = std::make_unique<HostedEditor>();
        ASSERT_TRUE (hosted->isOpen());
    }

    std::unique_ptr<HostedEditor> hosted;
};
} // namespace

TEST_F (HostedKelvaneEditor, NextArrowOfThePresetBarLoadsTheFirstFactoryPresetForTheHost)
{
    ASSERT_FALSE (hosted->covered());
    EXPECT_NEAR (hosted->value ("stutterTimeBpm"), 14.0f / 22.0f, 1.0e-4f);

    hosted->screen.click (hosted->at (537.5f, 19.5f)); // next
    XScreen::settle (200);

    // "1-Classic Eighths": stutter 1/8 straight (13) and 23 ms free time; the preset index reaches the host too.
    EXPECT_NEAR (hosted->value ("stutterTimeBpm"), 13.0f / 22.0f, 1.0e-4f);
    EXPECT_NEAR (hosted->value ("stutterTimeFree"), (23.0f - 5.0f) / 9995.0f, 1.0e-4f);
    EXPECT_NEAR (hosted->value ("currentPresetIndex"), 1.0f / 1001.0f, 1.0e-5f);
}

TEST_F (HostedKelvaneEditor, DescriptionPopupOpensGeneratesForTheHostAndCloses)
{
    const auto panel = hosted->at (630.0f, 480.0f); // on the popup's white panel, on a dark slot of the skin
    EXPECT_LT (hosted->screen.brightness (panel), 120.0f);

    hosted->screen.click (hosted->at (361.0f, 350.0f)); // the description button
    XScreen::settle (200);
    EXPECT_TRUE (hosted->covered());
    EXPECT_GT (hosted->screen.brightness (panel), 200.0f);

    // The close mark closes it and nothing changes.
    hosted->screen.click (hosted->at (612.5f, 137.5f));
    XScreen::settle (200);
    EXPECT_FALSE (hosted->covered());
    EXPECT_EQ (hosted->value ("reverbMix"), 0.0f);

    hosted->screen.click (hosted->at (361.0f, 350.0f));
    XScreen::settle (200);
    hosted->screen.click (hosted->at (400.0f, 255.0f)); // into the field
    hosted->screen.type ("reverb");
    hosted->screen.click (hosted->at (400.0f, 360.0f)); // Generate
    XScreen::settle (300);

    // The reverb rule sets the reverb's mix to 35..70 %; the host sees it. The popup has closed.
    EXPECT_GT (hosted->value ("reverbMix"), 0.3f);
    EXPECT_FALSE (hosted->covered());
}

TEST_F (HostedKelvaneEditor, MidiLearnOverlayMapsAControllerThatThenDrivesTheHostParameter)
{
    ASSERT_TRUE (hosted->startMidiLearnFromTheMenu());

    // Cancel closes the overlay without a mapping.
    hosted->screen.click (hosted->at (400.0f, 127.0f));
    XScreen::settle (200);
    EXPECT_FALSE (hosted->covered());

    ASSERT_TRUE (hosted->startMidiLearnFromTheMenu());

    hosted->play (controlChange (1, 74, 64)); // the controller the user moves
    XScreen::settle (200);
    hosted->screen.click (hosted->at (400.0f, 569.0f)); // the mix slider
    XScreen::settle (200);
    hosted->screen.click (hosted->at (400.0f, 127.0f)); // OK
    XScreen::settle (200);
    EXPECT_FALSE (hosted->covered());

    EXPECT_NEAR (hosted->value ("mix"), 1.0f, 1.0e-4f);
    hosted->play (controlChange (1, 74, 0));
    XScreen::settle (200);
    EXPECT_NEAR (hosted->value ("mix"), 0.0f, 1.0e-4f);
}
