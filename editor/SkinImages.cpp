/*
 * Decodes the embedded page backgrounds, popup backgrounds and display typeface on first request
 * and caches them in one shared instance. Pages are shrunk to a 1600 x 1200 master when decoded,
 * and scaledPage resizes that master on each call.
 */
#include "SkinImages.h"

#if KELVANE_HAS_RESOURCES
#include "KelvaneData.h"
#endif

namespace
{
constexpr int masterWidth = 1600;
constexpr int masterHeight = 1200;

juce::Image decodeResource (const char* name)
{
#if KELVANE_HAS_RESOURCES
    int size = 0;
    if (const auto* data = KelvaneData::getNamedResource (name, size))
        return juce::ImageFileFormat::loadFrom (data, (size_t)size);
#else
    juce::ignoreUnused (name);
#endif
    // An invalid image when resources are not built in or the name is unknown.
    return {};
}
} // namespace

JUCE_IMPLEMENT_SINGLETON (SkinImages)

SkinImages::~SkinImages() { clearSingletonInstance(); }

juce::Image SkinImages::popupBackground (const char* resourceName)
{
    // A failed decode is stored too, so a missing popup is not looked up again.
    if (!popups.contains (resourceName))
        popups.set (resourceName, decodeResource (resourceName));
    return popups[resourceName];
}

juce::Image SkinImages::page (int pageNumber)
{
    // Out-of-range numbers fall back to page 1: page 9 gives index 0 and the first page's
    // resource.
    const int index = pageNumber >= 1 && pageNumber <= numPages ? pageNumber - 1 : 0;
    auto& image = pages[(size_t)index];
    // Only a valid decode fills the slot, so a missing page is retried on each call.
    if (!image.isValid())
    {
        const auto name = "page" + juce::String (index + 1) + "_png";
        const auto full = decodeResource (name.toRawUTF8());
        // Keep the size the largest window needs, not the 3200 x 2400 picture (a quarter of the memory).
        if (full.isValid())
            image = full.rescaled (masterWidth, masterHeight, juce::Graphics::highResamplingQuality);
    }
    return image;
}

juce::Image SkinImages::scaledPage (int pageNumber, int width, int height)
{
    auto master = page (pageNumber);
    if (!master.isValid() || width <= 0 || height <= 0)
        return {};
    if (width == master.getWidth() && height == master.getHeight())
        return master;
    // Not cached: every other size is rescaled anew.
    return master.rescaled (width, height, juce::Graphics::highResamplingQuality);
}

juce::Typeface::Ptr SkinImages::displayTypeface()
{
    if (!typefaceLoaded)
    {
        typefaceLoaded = true;
#if KELVANE_HAS_RESOURCES
        int size = 0;
        if (const auto* data = KelvaneData::getNamedResource ("LeagueSpartanBold_otf", size))
            typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t)size);
#endif
    }
    return typeface;
}
