#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// Last: Xlib's macros (None, Bool, Status) clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
/** Clicks and pixels on the plug-in's own window, reached through the X server as a user's pointer would: the
    editor lives in the bundle's copy of JUCE, out of this process's component tree. */
class PluginWindow
{
public:
    PluginWindow (juce::Component& hostWindow, int width, int height) : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;
        const auto top = (Window)(juce::pointer_sized_uint)hostWindow.getWindowHandle();
        findDeepest (top, 0, width, height);
    }

    ~PluginWindow()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool found() const { return window != 0; }

    void click (int x, int y)
    {
        send (MotionNotify, PointerMotionMask, x, y, 0);
        send (ButtonPress, ButtonPressMask, x, y, 0);
        send (ButtonRelease, ButtonReleaseMask, x, y, Button1Mask);
        // Far apart in time, so that two clicks never make a double-click.
        eventTime += 2000;
    }

    /** Brightness 0..255 of one pixel as the window shows it now. */
    int brightness (int x, int y)
    {
        XSync (display, 0);
        XImage* image = XGetImage (display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return -1;
        const auto pixel = XGetPixel (image, 0, 0);
        XDestroyImage (image);
        return (int)(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF)) / 3;
    }

private:
    void findDeepest (Window w, int depth, int width, int height)
    {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes (display, w, &attributes) != 0 && attributes.width == width &&
            attributes.height == height && attributes.map_state == IsViewable && depth > windowDepth)
        {
            window = w;
            windowDepth = depth;
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, w, &root, &parent, &children, &count) != 0)
        {
            for (unsigned int i = 0; i < count; ++i)
                findDeepest (children[i], depth + 1, width, height);
            if (children != nullptr)
                XFree (children);
        }
    }

    void send (int type, long mask, int x, int y, unsigned int state)
    {
        XEvent event{};
        Window child = 0;
        auto& b = event.xbutton; // motion events share the layout of these fields
        b.type = type;
        b.display = display;
        b.window = window;
        b.root = DefaultRootWindow (display);
        b.time = eventTime;
        b.x = x;
        b.y = y;
        XTranslateCoordinates (display, window, b.root, x, y, &b.x_root, &b.y_root, &child);
        b.state = state;
        b.same_screen = 1;
        if (type == MotionNotify)
            event.xmotion.is_hint = 0;
        else
            b.button = Button1;
        XSendEvent (display, window, 1, mask, &event);
        XFlush (display);
        eventTime += 50;
    }

    Display* display = nullptr;
    Window window = 0;
    int windowDepth = -1;
    ::Time eventTime = 100000;
};

struct GearCase
{
    int page;
    juce::Point<int> gear; // centre of the gear button at 800 x 600
};

/** Runs the message loop until `condition` holds, for two seconds at the most; a loaded machine repaints late. */
bool waitFor (const std::function<bool()>& condition)
{
    for (int waited = 0; waited < 2000; waited += 50)
    {
        if (condition())
            return true;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
    return condition();
}

// A point on the popup's light panel that the pages show dark.
const juce::Point<int> panelPoint{170, 300};
const juce::Point<int> closePoint{612, 162};
} // namespace

TEST (HostedKelvaneEditor, GearButtonsOpenTheModuleSettingsAndTheCloseButtonShutsThem)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display";
    auto plugin = loadKelvane();
    ASSERT_NE (plugin, nullptr);
    auto* messages = juce::MessageManager::getInstance();
    auto* page = findHostedParameter (*plugin, "pageNum");
    auto* attack = findHostedParameter (*plugin, "gateAttack");
    auto* attackEnd = findHostedParameter (*plugin, "gateAttackRange");
    ASSERT_TRUE (page != nullptr && attack != nullptr && attackEnd != nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    juce::DocumentWindow window ("Kelvane", juce::Colours::black, 0);
    window.setUsingNativeTitleBar (true);
    window.setContentNonOwned (editor.get(), true);
    window.setVisible (true);
    messages->runDispatchLoopUntil (300);

    PluginWindow view (window, 800, 600);
    ASSERT_TRUE (view.found());
    const auto panelShown = [&] { return view.brightness (panelPoint.x, panelPoint.y) > 180; };
    ASSERT_FALSE (panelShown());

    // Gate (page 1, slot 0), delay (page 7, slot 1), limiter (page 8, slot 2).
    const GearCase cases[] = {{1, {86, 441}}, {7, {318, 441}}, {8, {550, 440}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.page);
        page->setValueNotifyingHost ((float)(c.page - 1) / 7.0f);
        messages->runDispatchLoopUntil (100);
        view.click (c.gear.x, c.gear.y);
        EXPECT_TRUE (waitFor (panelShown));

        if (c.page == 1)
        {
            // The Attack row's slider, half way along its travel: start and end both land on 50.5 ms.
            view.click (400, 240);
            waitFor ([&] { return std::abs (attackEnd->getValue() - 0.5f) < 0.002f; });
            EXPECT_NEAR (attack->getValue(), 0.5f, 0.002f);
            EXPECT_NEAR (attackEnd->getValue(), 0.5f, 0.002f);
        }

        view.click (closePoint.x, closePoint.y);
        EXPECT_TRUE (waitFor ([&] { return !panelShown(); }));
    }

    window.clearContentComponent();
    editor.reset();
    messages->runDispatchLoopUntil (50);
}
