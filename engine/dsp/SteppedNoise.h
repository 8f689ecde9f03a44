#pragma once

#include <algorithm>

/** Random sample-and-hold noise whose steps are smoothed by a two-sample polynomial band-limited step, blended
    toward fresh white noise when the rate exceeds a quarter cycle per sample. */
struct SteppedNoise
{
    /** Phase in cycles (0..1). */
    float phase = 0.0f;
    /** Value of the current step. */
    float level = 0.0f;
    /** Output base of the next call, holding the step's smoothing residue. */
    float carried = 0.0f;
    /** Steps per sample (cycles per sample). */
    float rate = 0.001f;

    /** One output value, given a fresh uniform value g in -1..1. */
    float next (float g) noexcept
    {
        phase += rate;
        const float w = std::clamp ((rate - 0.25f) * 4.0f, 0.0f, 1.0f);
        float out = carried;
        float lv = level;
        float h = 0.0f;
        if (phase >= 1.0f)
        {
            phase -= 1.0f;
            const float t = phase / rate; // the part of the sample since the step
            out += 0.5f * t * t * (g - lv);
            h = -0.5f * (1.0f - t) * (1.0f - t) * (g - lv);
            lv = g;
        }
        level = lv;
        carried = lv + h;
        return out + (g - out) * w;
    }

    /** Back to silence at the initial rate. */
    void clear() noexcept
    {
        phase = level = carried = 0.0f;
        rate = 0.001f;
    }
};
