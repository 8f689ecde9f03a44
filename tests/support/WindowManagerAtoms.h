#pragma once

#include <juce_core/juce_core.h>

/** Xvfb without a window manager lacks the window-manager atoms that JUCE looks up only if they exist; JUCE then
    sets window properties named by atom 0, which the server refuses with an error that ends the process. Creating
    the atoms before JUCE connects lets tests put windows on the desktop. Does nothing without an X display. */
inline void createWindowManagerAtoms()
{
#if JUCE_LINUX
    juce::DynamicLibrary x11;
    if (!x11.open ("libX11.so.6"))
        return;
    using OpenDisplay = void* (*)(const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    const auto openDisplay = reinterpret_cast<OpenDisplay> (x11.getFunction ("XOpenDisplay"));
    const auto internAtom = reinterpret_cast<InternAtom> (x11.getFunction ("XInternAtom"));
    if (openDisplay == nullptr || internAtom == nullptr)
        return;
    void* display = openDisplay (nullptr);
    if (display == nullptr)
        return;
    for (const char* name :
         {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_PING",
          "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_WINDOW_TYPE",
          "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS",
          "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_WIN_HINTS", "KWM_WIN_DECORATION", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE"})
        internAtom (display, name, 0); // 0: create it when missing
    // Kept open, library included, for the whole run: when its last client leaves, the X server starts afresh
    // and forgets the atoms.
    static juce::DynamicLibrary keptOpen;
    keptOpen.open ("libX11.so.6");
#endif
}
