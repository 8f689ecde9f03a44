#pragma once

#include "ChainBlock.h"
#include "FrameSharedGains.h"

#include <emmintrin.h>

#include <cmath>

/** The frame values of a run of up to `capacity` consecutive frames of a stereo block, worked out before the run's
    signal, for a module whose two channels of a frame share them. */
template <int capacity> struct StereoFrameRun
{
    /** Most frames in one run. */
    static constexpr int size = capacity;

    /** Takes frame `k` of the run (block frame `i`) from `gains` as a channel-0 call does; true when the effect
        runs in it (the mix is not 0). */
    bool take (int k, FrameSharedGains& gains, const FxModuleFrame& frame, const ChainBlock& block, int i) noexcept
    {
        const auto values = gains.at (frame, 1.0f, 0, block.stutterPos[i], block.stutterLength[i], block.refreshPos[i],
                                      block.refreshLength[i]);
        t[k] = values.t;
        gIn[k] = values.xi; // the input gain: the input-gained sample of 1
        mix[k] = values.m;
        gOut[k] = values.gOut;
        return wet (k);
    }

    /** True when the effect runs in frame `k`. */
    bool wet (int k) const noexcept { return !(std::abs (mix[k]) < 0.001f); }

    /** The common form's result for both channels of frame `k` (lanes 0 and 1): gOut * (x + m / 100 * (w - x)). */
    __m128 mixed (int k, __m128 x, __m128 w) const noexcept
    {
        return _mm_mul_ps (_mm_set1_ps (gOut[k]),
                           _mm_add_ps (x, _mm_mul_ps (_mm_set1_ps (mix[k] / 100.0f), _mm_sub_ps (w, x))));
    }

    float t[capacity];
    float gIn[capacity];
    float mix[capacity];
    float gOut[capacity];
};

/** Lane 0 and lane 1 of `v`, into `left` and `right`. */
inline void storePair (__m128 v, float& left, float& right) noexcept
{
    left = _mm_cvtss_f32 (v);
    right = _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
}
