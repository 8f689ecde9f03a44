/*
 * Draws the level meters and the progress bars, which the editor feeds once per tick. VUMeter maps
 * a linear level to lit segments on a dB scale. It keeps a peak that holds for a while and then
 * decays, and it repaints only when the lit count or the peak segment changes. ProgressIndicator
 * clamps each progress value, stores it, and repaints just that bar's rectangle when the bar's end
 * moves to another pixel. Both ignore mouse clicks, so the controls beneath them stay usable.
 */
#include "LevelMeter.h"

#include "EditorLayout.generated.h"

#include <cmath>

VUMeter::VUMeter() { setInterceptsMouseClicks (false, false); }

int VUMeter::levelToSegments (float linearLevel) noexcept
{
    // A level of 0.5 is -6.02 dB, shifted to -2.75 dB, which gives floor (57.25 / 60 * 21 + 0.5) =
    // 20 lit segments. A level of 1.0 lights all 21 and silence lights none.
    float db = linearLevel > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (linearLevel)) : -100.0f;
    db += 3.27f;
    if (db <= -60.0f)
        return 0;
    if (db >= 0.0f)
        return numSegments;
    return (int)std::floor ((db + 60.0f) / 60.0f * (float)numSegments + 0.5f);
}

void VUMeter::setLevel (float linearLevel)
{
    // A NaN or infinite level counts as silence, so it cannot get stuck in the peak.
    level = std::isfinite (linearLevel) ? linearLevel : 0.0f;
    if (peak < level)
    {
        peak = level;
        holdTicks = peakHoldTicks;
    }
    else if (holdTicks > 0)
    {
        --holdTicks;
    }
    else
    {
        // After 30 held ticks (about 480 ms at the editor's 16 ms timer) the peak drops by 5% per
        // tick, but never below the present level.
        peak = juce::jmax (level, peak * peakFall);
    }

    const int lit = litSegments();
    const int peakIndex = peakSegment();
    if (lit != shownLit || peakIndex != shownPeak)
    {
        shownLit = lit;
        shownPeak = peakIndex;
        repaint();
    }
}

void VUMeter::setScale (float newScale)
{
    scale = newScale;
    repaint();
}

void VUMeter::paint (juce::Graphics& g)
{
    const float height = (float)getHeight();
    const float w = EditorLayout::inputMeter.w * scale;
    const float h = EditorLayout::meterSegmentHeight * scale;
    const float pitch = height / (float)numSegments;
    const int lit = litSegments();
    const int peakIndex = peakSegment();

    for (int i = 0; i < numSegments; ++i)
    {
        // The peak lights one extra segment when it sits above the lit run. peakSegment stops at
        // 20, so the index always exists.
        const bool on = i < lit || (i == peakIndex && peakIndex >= lit);
        auto colour = on ? (i == numSegments - 1 ? juce::Colour::fromRGBA (255, 0, 33, 255) : juce::Colour (0xFFFFFFFF))
                         : juce::Colour (0xFF000000);
        // Segments fade from dim at the bottom to full at the top: segment 0 is drawn at 5%,
        // segment 10 at 55%, segment 18 at 95%, and the top two are opaque.
        const float opacity = i >= numSegments - 2 ? 1.0f : juce::jlimit (0.0f, 1.0f, 1.0f - (float)(19 - i) * 0.05f);
        g.setColour (colour.withAlpha ((juce::uint8)juce::roundToInt (opacity * 255.0f)));
        // Segment 0 is the bottom one, and each segment sits one pitch above the one before it.
        g.fillRect (0.0f, height - (float)(i + 1) * pitch, w, h);
    }
}

ProgressIndicator::ProgressIndicator() { setInterceptsMouseClicks (false, false); }

void ProgressIndicator::setEditorScale (const EditorScale& scale)
{
    editorScale = scale;
    repaint();
}

juce::Rectangle<float> ProgressIndicator::sliceTrack() const
{
    return editorScale.placeExact (EditorLayout::sliceProgress);
}

juce::Rectangle<float> ProgressIndicator::cycleTrack() const
{
    return editorScale.placeExact (EditorLayout::cycleProgress);
}

void ProgressIndicator::update (float& stored, float progress, juce::Rectangle<float> track)
{
    progress = std::isfinite (progress) ? juce::jlimit (0.0f, 1.0f, progress) : 0.0f;
    // Repaint only when the bar's end moves to another pixel.
    const auto before = juce::roundToInt (stored * track.getWidth());
    // On a 200 px track, moving from 0.500 to 0.502 keeps the end at 100 px, so no repaint
    // happens.
    const auto after = juce::roundToInt (progress * track.getWidth());
    stored = progress;
    if (before != after)
        repaint (track.getSmallestIntegerContainer());
}

void ProgressIndicator::setSliceProgress (float progress) { update (slice, progress, sliceTrack()); }

void ProgressIndicator::setCycleProgress (float progress) { update (cycle, progress, cycleTrack()); }

void ProgressIndicator::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xFFFFFFFF));
    g.fillRect (sliceTrack().withWidth (slice * sliceTrack().getWidth()));
    g.fillRect (cycleTrack().withWidth (cycle * cycleTrack().getWidth()));
}
