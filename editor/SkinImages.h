#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The embedded skin pictures and display typeface, decoded once per process and shared by every open editor.
    Hold one through juce::SharedResourcePointer; the last editor to close frees them. */
class SkinImages
{
public:
    static constexpr int numPages = 8;

    /** The background of page 1..8 at 1600 x 1200, the largest window size; other pages give page 1. Invalid when
        the picture is not embedded. */
    juce::Image page (int pageNumber);

    /** A page background scaled to width x height with high quality. */
    juce::Image scaledPage (int pageNumber, int width, int height);

    /** The typeface of the time labels and titles; null when it is not embedded. */
    juce::Typeface::Ptr displayTypeface();

private:
    std::array<juce::Image, numPages> pages;
    juce::Typeface::Ptr typeface;
    bool typefaceLoaded = false;
};
