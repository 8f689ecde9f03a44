#pragma once

#include <vector>

/** Stereo peak limiter with a fixed look-ahead: instant attack, one-pole release, output clamped to the ceiling. */
class PeakLimiter
{
public:
    /** Sizes the delay lines and the peak window for `lookAhead` samples at `rate` Hz, then resets. */
    void prepare (double rate, int lookAhead);

    /** Clears the delay lines and the peak window; the gain returns to 1. */
    void reset() noexcept;

    /** Sets the ceiling (linear) and the release time in ms. */
    void setParameters (float ceiling, float releaseMs) noexcept;

    /** Takes one stereo pair and returns, in place, the limited pair from `lookAhead` samples ago. */
    void process (float& left, float& right) noexcept;

    /** Sample rate in Hz. */
    double sampleRate = 44100.0;

private:
    void rescanWindow() noexcept;

    float threshold = 1.0f;
    float releaseTimeMs = 100.0f;
    float releaseCoefficient = 0.0f;
    float gain = 1.0f;
    int lookAheadLength = 0;
    int delayIndex = 0;
    std::vector<float> delayLeft, delayRight, peakWindow;
    int peakIndex = 0;
    // The window's maximum and where it sits; the window is scanned again only when that slot is overwritten
    // by a smaller value, which gives the same maximum as scanning at every sample.
    float windowPeak = 0.0f;
    int windowPeakIndex = 0;
};
