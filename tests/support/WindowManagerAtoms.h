#pragma once

#include <juce_core/juce_core.h>

/** Xvfb without a window manager lacks the window-manager atoms that JUCE looks up only if they exist; JUCE then
    sets window properties named by atom 0, which the server refuses with an error that ends the process. Creating
    the atoms before JUCE connects lets tests put windows on the desktop. Does nothing without an X display.

    The connection that made them stays open, library included, for as long as this lives (when its last client
    leaves, the X server starts afresh and forgets the atoms), and is closed with it, so that a leak check at the
    end of the run finds nothing of it left. */
class WindowManagerAtoms
{
public:
    WindowManagerAtoms()
    {
#if JUCE_LINUX
        if (!x11.open ("libX11.so.6"))
            return;
        using OpenDisplay = void* (*)(const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        const auto openDisplay = reinterpret_cast<OpenDisplay> (x11.getFunction ("XOpenDisplay"));
        const auto internAtom = reinterpret_cast<InternAtom> (x11.getFunction ("XInternAtom"));
        closeDisplay = reinterpret_cast<CloseDisplay> (x11.getFunction ("XCloseDisplay"));
        if (openDisplay == nullptr || internAtom == nullptr || closeDisplay == nullptr)
            return;
        display = openDisplay (nullptr);
        if (display == nullptr)
            return;
        for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                                 "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN",
                                 "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                                 "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS",
                                 "_WIN_HINTS", "KWM_WIN_DECORATION", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE"})
            internAtom (display, name, 0); // 0: create it when missing
#endif
    }

    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            closeDisplay (display);
    }

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

private:
    using CloseDisplay = int (*) (void*);
    juce::DynamicLibrary x11;
    CloseDisplay closeDisplay = nullptr;
    void* display = nullptr;
};
