/*
 * Limits a stereo pair per sample by delaying it through a look-ahead ring while tracking the
 * loudest level among the newest lookAhead + 1 inputs, so the gain has already fallen when that
 * peak leaves the delay. The gain drops at once to the level that meets the ceiling and recovers
 * through a one-pole release, and the output is also clamped to the ceiling. prepare must size the
 * rings before process is called.
 */
#include "modules/PeakLimiter.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace
{
float releaseCoefficientFor (float releaseMs, double rate) noexcept
{
    // Coefficient exp(-1 / release in samples): 10 ms at 48000 Hz is 480 samples, about 0.998; a
    // release of 0 gives 0, an instant return.
    return releaseMs > 0.0f ? static_cast<float> (std::exp (-1.0 / (releaseMs * 0.001 * rate))) : 0.0f;
}
} // namespace

void PeakLimiter::prepare (double rate, int lookAhead)
{
    sampleRate = rate;
    lookAheadLength = lookAhead;
    for (auto* line : {&delayLeft, &delayRight, &peakWindow})
        line->assign ((size_t)lookAhead + 1, 0.0f);
    releaseCoefficient = releaseCoefficientFor (releaseTimeMs, sampleRate);
    reset();
}

void PeakLimiter::reset() noexcept
{
    for (auto* line : {&delayLeft, &delayRight, &peakWindow})
        std::fill (line->begin(), line->end(), 0.0f);
    delayIndex = 0;
    peakIndex = 0;
    windowPeak = 0.0f;
    windowPeakIndex = 0;
    gain = 1.0f;
}

void PeakLimiter::setParameters (float ceiling, float releaseMs) noexcept
{
    threshold = ceiling;
    releaseTimeMs = releaseMs;
    releaseCoefficient = releaseCoefficientFor (releaseMs, sampleRate);
}

void PeakLimiter::rescanWindow() noexcept
{
    // Oldest to newest, so that of equal values the newest, which stays longest, is kept.
    const int size = static_cast<int> (peakWindow.size());
    windowPeak = 0.0f;
    for (int k = 1; k <= size; ++k)
    {
        const int index = peakIndex + k < size ? peakIndex + k : peakIndex + k - size;
        if (peakWindow[(size_t)index] >= windowPeak)
        {
            windowPeak = peakWindow[(size_t)index];
            windowPeakIndex = index;
        }
    }
}

void PeakLimiter::process (float& left, float& right) noexcept
{
    const int size = lookAheadLength + 1;
    delayLeft[(size_t)delayIndex] = left;
    delayRight[(size_t)delayIndex] = right;
    const float level = std::max (std::abs (left), std::abs (right));
    peakWindow[(size_t)peakIndex] = level;
    if (level >= windowPeak)
    {
        windowPeak = level;
        windowPeakIndex = peakIndex;
    }
    else if (peakIndex == windowPeakIndex)
    {
        rescanWindow();
    }

    // A ceiling of 0.5 under a peak of 2 gives a target of 0.25.
    const float target = windowPeak > threshold ? threshold / windowPeak : 1.0f;
    // Attack is instant when the target lies below the gain; otherwise the gain closes its
    // distance to the target by the release coefficient each sample.
    gain = gain > target ? target : target + (gain - target) * releaseCoefficient;

    // Advancing before the read makes the read slot the oldest, lookAhead samples behind the
    // write, while the peak window still covers that outgoing sample.
    delayIndex = delayIndex + 1 == size ? 0 : delayIndex + 1;
    peakIndex = peakIndex + 1 == size ? 0 : peakIndex + 1;
    left = juce::jlimit (-threshold, threshold, gain * delayLeft[(size_t)delayIndex]);
    right = juce::jlimit (-threshold, threshold, gain * delayRight[(size_t)delayIndex]);
}
