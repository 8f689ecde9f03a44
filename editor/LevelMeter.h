#pragma once

#include "DesignRect.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One vertical level meter of 21 segments with a falling peak hold. The editor's timer feeds it; it repaints
    only when a lit segment changes. */
class VUMeter : public juce::Component
{
public:
    static constexpr int numSegments = 21;
    static constexpr int peakHoldTicks = 30;
    static constexpr float peakFall = 0.95f;

    VUMeter();

    /** Lit segments for a linear RMS level: 0..21, all lit from about -3.27 dBFS. */
    static int levelToSegments (float linearLevel) noexcept;

    /** Takes one tick's level: raises the peak to it, or lets the held peak fall. */
    void setLevel (float linearLevel);
    void setScale (float newScale);

    int litSegments() const noexcept { return levelToSegments (level); }
    int peakSegment() const noexcept { return juce::jmin (levelToSegments (peak), numSegments - 1); }

    void paint (juce::Graphics&) override;

private:
    float level = 0.0f;
    float peak = 0.0f;
    int holdTicks = 0;
    float scale = 1.0f;
    int shownLit = 0;
    int shownPeak = 0;
};

/** The full-window overlay with the two progress bars: through the stutter slice and the refresh cycle. It is laid
    out with the editor's scale and repaints only a bar whose drawn width changed. */
class ProgressIndicator : public juce::Component
{
public:
    ProgressIndicator();

    void setEditorScale (const EditorScale& scale);
    void setSliceProgress (float progress);
    void setCycleProgress (float progress);
    float getSliceProgress() const noexcept { return slice; }
    float getCycleProgress() const noexcept { return cycle; }

    /** The bar's full extent in this component's coordinates. */
    juce::Rectangle<float> sliceTrack() const;
    juce::Rectangle<float> cycleTrack() const;

    void paint (juce::Graphics&) override;

private:
    void update (float& stored, float progress, juce::Rectangle<float> track);

    EditorScale editorScale;
    float slice = 0.0f;
    float cycle = 0.0f;
};
