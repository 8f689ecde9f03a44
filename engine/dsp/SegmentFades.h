#pragma once

#include <algorithm>
#include <cmath>

namespace segment_fades
{
/** Quarter period of the fade curves, pi/2 in 32 bits. */
constexpr float quarterPeriod = 1.5707964f;

/** Limits to 0..1; NaN gives 0. */
inline float clamp01 (float v) noexcept { return v > 0.0f ? std::min (v, 1.0f) : 0.0f; }

/** Gain of the quarter-cosine fade-out over the last `fadeLength` samples of a segment, else 1. */
inline float fadeOutGain (int fadeLength, int pos, int length) noexcept
{
    if (pos > length - fadeLength)
        return std::cos (clamp01 (static_cast<float> (pos - (length - fadeLength)) / static_cast<float> (fadeLength)) *
                         quarterPeriod);
    return 1.0f;
}

/** Gain of the quarter-sine fade-in over the first `fadeLength` samples, else of the fade-out, else 1. */
inline float segmentFadeGain (int fadeLength, int pos, int length) noexcept
{
    if (pos < fadeLength)
        return std::sin (clamp01 (static_cast<float> (pos) / static_cast<float> (fadeLength)) * quarterPeriod);
    return fadeOutGain (fadeLength, pos, length);
}
} // namespace segment_fades

/** `x` faded in over the first `fadeLength` samples of a segment of `length` and out over its last ones. */
inline float applySegmentFade (int fadeLength, float x, int pos, int length) noexcept
{
    return x * segment_fades::segmentFadeGain (fadeLength, pos, length);
}

/** `x` faded out over the last `fadeLength` samples of a segment of `length`. */
inline float fadeOutAtEnd (int fadeLength, float x, int pos, int length) noexcept
{
    return x * segment_fades::fadeOutGain (fadeLength, pos, length);
}
