#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

/** A rectangle in the editor's 800 x 600 design space. */
struct DesignRect
{
    float x, y, w, h;
};

/** Maps design units to window pixels: one uniform scale, content centred in the window. */
struct EditorScale
{
    static constexpr int designWidth = 800;
    static constexpr int designHeight = 600;

    float s = 1.0f;
    int ox = 0;
    int oy = 0;

    static EditorScale forWindow (int width, int height) noexcept
    {
        EditorScale e;
        e.s = std::min ((float)width / (float)designWidth, (float)height / (float)designHeight);
        e.ox = (width - e.round ((float)designWidth)) / 2;
        e.oy = (height - e.round ((float)designHeight)) / 2;
        return e;
    }

    /** A design length in pixels, rounded half to even. */
    int round (float v) const noexcept { return (int)std::nearbyint (s * v); }

    /** A design rectangle placed in the window. */
    juce::Rectangle<int> place (const DesignRect& r) const noexcept
    {
        return {ox + round (r.x), oy + round (r.y), round (r.w), round (r.h)};
    }

    /** A design rectangle in unrounded window coordinates. */
    juce::Rectangle<float> placeExact (const DesignRect& r) const noexcept
    {
        return {(float)ox + r.x * s, (float)oy + r.y * s, r.w * s, r.h * s};
    }
};
