#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The embedded skin pictures and display typeface, decoded on first use and kept for the rest of the process, so
    every editor that opens, in any instance, reuses them. Message thread only; JUCE deletes it at shut-down. */
class SkinImages : private juce::DeletedAtShutdown
{
public:
    static constexpr int numPages = 8;

    ~SkinImages() override;

    /** The background of page 1..8 at 1600 x 1200, the largest window size; other pages give page 1. Invalid when
        the picture is not embedded. */
    juce::Image page (int pageNumber);

    /** A page background scaled to width x height with high quality. */
    juce::Image scaledPage (int pageNumber, int width, int height);

    /** The background of a popup, by resource name ("popup_module_png", "popup_description_png"), at full size. */
    juce::Image popupBackground (const char* resourceName);

    /** The typeface of the time labels and titles; null when it is not embedded. */
    juce::Typeface::Ptr displayTypeface();

    JUCE_DECLARE_SINGLETON (SkinImages, false)

private:
    std::array<juce::Image, numPages> pages;
    juce::HashMap<juce::String, juce::Image> popups;
    juce::Typeface::Ptr typeface;
    bool typefaceLoaded = false;
};
