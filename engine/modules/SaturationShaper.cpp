#include "SaturationShaper.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define KELVANE_SATURATION_SSE2 1
#else
#define KELVANE_SATURATION_SSE2 0
#endif

namespace
{
#include "SaturationShaperTables.inc"

// Drive tables at drive 0, 0.05, ..., 1: the smoothing filter's coefficient and the drive scale.
constexpr std::array<float, 21> smoothingByDrive{0.9815587f, 0.9800395f, 0.9783283f, 0.976392f,  0.97419f,   0.9716727f,
                                                 0.9687786f, 0.9654307f, 0.9615319f, 0.956959f,  0.9515531f, 0.9451078f,
                                                 0.9373515f, 0.9279225f, 0.9163321f, 0.9019101f, 0.8837236f, 0.8604492f,
                                                 0.8301739f, 0.7900704f, 0.7417743f};
constexpr std::array<float, 21> scaleByDrive{9.333333f,  7.9666667f, 6.8083334f, 5.8416667f, 5.0333333f, 4.3416667f,
                                             3.7666667f, 3.2833333f, 2.8833332f, 2.5416667f, 2.25f,      2.0083332f,
                                             1.8083333f, 1.6333334f, 1.4916667f, 1.3666667f, 1.2666667f, 1.1833333f,
                                             1.1083333f, 1.0500001f, 1.0f};

forcedinline float tableAt (const std::array<float, 21>& table, float driveShare) noexcept
{
    if (!(driveShare > 0.0f))
        return table[0];
    if (driveShare >= 1.0f)
        return table[20];
    const float position = driveShare * 20.0f;
    const int i = std::min (static_cast<int> (position), 19);
    return table[(size_t)i] + (table[(size_t)i + 1] - table[(size_t)i]) * (position - static_cast<float> (i));
}

// 1 / |g| by the bit-level inverse square root of g * g and one Newton step, signed like g.
forcedinline float inverseOf (float g) noexcept
{
    const float square = g * g;
    std::uint32_t bits;
    std::memcpy (&bits, &square, sizeof (bits));
    bits = 1597463007u - (bits >> 1);
    float y;
    std::memcpy (&y, &bits, sizeof (y));
    const float n = y * (1.5f - 0.5f * square * y * y);
    return g < 0.0f ? -n : n;
}

// The factors the shaping of one input sample needs, shared by both channels of a frame.
struct ShapingFactors
{
    float smoothing, inputScale, outputScale;
};

forcedinline ShapingFactors factorsFor (float drive, float scale) noexcept
{
    return {tableAt (smoothingByDrive, drive), 0.2969696f * inverseOf (2.35f * scale - 1.35f), scale * 0.84183705f};
}

// The four interpolation phases as rows over the input window, oldest sample first: R2 mirrors R0 and R1 and R3
// are symmetric, so every phase reads the window in the same order. R3's 33rd tap is its last.
constexpr int windowLength = 33;
using PhaseRows = std::array<std::array<float, windowLength>, 4>;
constexpr PhaseRows phaseRows = []
{
    PhaseRows rows{};
    for (size_t k = 0; k < 32; ++k)
    {
        rows[0][k] = interpolationR0[k];
        rows[1][k] = interpolationR1[k];
        rows[2][k] = interpolationR2[k];
        rows[3][k] = interpolationR3[k];
    }
    rows[3][32] = interpolationR3Last;
    return rows;
}();

// The decimation filter is symmetric about its centre tap, so its sum is folded.
constexpr int decimationCentre = 64;

// The symmetries the folded decimation and the shared window order rely on, checked on the tables.
constexpr bool tablesAreSymmetric()
{
    for (size_t j = 0; j < decimation.size(); ++j)
        if (decimation[j] != decimation[decimation.size() - 1 - j])
            return false;
    for (size_t q = 0; q < 4; ++q)
        for (size_t k = 0; k < (size_t)windowLength; ++k)
        {
            // R0 and R2 mirror each other; R1 (32 taps) and R3 (33) mirror themselves.
            const auto& mirror = phaseRows[q == 0 ? 2 : (q == 2 ? 0 : q)];
            const size_t taps = q == 3 ? (size_t)windowLength : (size_t)windowLength - 1;
            if (k < taps && phaseRows[q][k] != mirror[taps - 1 - k])
                return false;
        }
    return true;
}
static_assert (tablesAreSymmetric(), "the shaper's filter tables have lost their symmetry");

#if KELVANE_SATURATION_SSE2
// The phase rows padded in front to 36 taps, so that four taps go in one register; the three zero taps read the
// samples just before the window.
constexpr int paddedLength = 36;
constexpr int padding = paddedLength - windowLength;
alignas (16) constexpr std::array<std::array<float, paddedLength>, 4> paddedRows = []
{
    std::array<std::array<float, paddedLength>, 4> rows{};
    for (size_t q = 0; q < 4; ++q)
        for (size_t k = 0; k < (size_t)windowLength; ++k)
            rows[q][k + padding] = phaseRows[q][k];
    return rows;
}();

// The curve as (value, step to the next value) pairs, one 64-bit load per look-up; the last point's step is 0.
alignas (16) constexpr std::array<std::array<float, 2>, 1025> curveSteps = []
{
    std::array<std::array<float, 2>, 1025> steps{};
    for (size_t i = 0; i < steps.size(); ++i)
        steps[i] = {shapingCurve[i], shapingCurve[std::min (i + 1, (size_t)1024)] - shapingCurve[i]};
    return steps;
}();

alignas (16) constexpr std::array<float, decimationCentre> decimationHalf = []
{
    std::array<float, decimationCentre> half{};
    for (size_t j = 0; j < half.size(); ++j)
        half[j] = decimation[j];
    return half;
}();

forcedinline __m128 reversed (__m128 v) noexcept { return _mm_shuffle_ps (v, v, _MM_SHUFFLE (0, 1, 2, 3)); }

forcedinline float sumOf (__m128 v) noexcept
{
    const __m128 pairs = _mm_add_ps (v, _mm_movehl_ps (v, v));
    return _mm_cvtss_f32 (_mm_add_ss (pairs, _mm_shuffle_ps (pairs, pairs, 1)));
}

// The four sub-samples (e0, e1, e2, e3) of one window, every phase in its own accumulator.
forcedinline __m128 interpolate (const float* window) noexcept
{
    __m128 e0 = _mm_setzero_ps(), e1 = e0, e2 = e0, e3 = e0;
    for (int j = 0; j < paddedLength; j += 4)
    {
        const __m128 w = _mm_loadu_ps (window - padding + j);
        e0 = _mm_add_ps (e0, _mm_mul_ps (w, _mm_load_ps (paddedRows[0].data() + j)));
        e1 = _mm_add_ps (e1, _mm_mul_ps (w, _mm_load_ps (paddedRows[1].data() + j)));
        e2 = _mm_add_ps (e2, _mm_mul_ps (w, _mm_load_ps (paddedRows[2].data() + j)));
        e3 = _mm_add_ps (e3, _mm_mul_ps (w, _mm_load_ps (paddedRows[3].data() + j)));
    }
    _MM_TRANSPOSE4_PS (e0, e1, e2, e3);
    return _mm_add_ps (_mm_add_ps (e0, e1), _mm_add_ps (e2, e3));
}

// The curve at four sub-samples, scaled: clamp to the table (NaN reads its first point), look up, interpolate.
forcedinline __m128 shape (__m128 e, const ShapingFactors& f) noexcept
{
    __m128 u = _mm_add_ps (_mm_set1_ps (0.5f), _mm_mul_ps (_mm_set1_ps (f.inputScale), e));
    u = _mm_mul_ps (_mm_min_ps (_mm_max_ps (u, _mm_setzero_ps()), _mm_set1_ps (1.0f)), _mm_set1_ps (1024.0f));
    const __m128i index = _mm_cvttps_epi32 (u);
    const __m128 fraction = _mm_sub_ps (u, _mm_cvtepi32_ps (index));
    alignas (16) std::int32_t i[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (i), index);
    const auto* steps = reinterpret_cast<const double*> (curveSteps.data());
    const __m128 first = _mm_castpd_ps (_mm_loadh_pd (_mm_load_sd (steps + i[0]), steps + i[1]));
    const __m128 second = _mm_castpd_ps (_mm_loadh_pd (_mm_load_sd (steps + i[2]), steps + i[3]));
    const __m128 low = _mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0));
    const __m128 step = _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1));
    return _mm_mul_ps (_mm_add_ps (low, _mm_mul_ps (step, fraction)), _mm_set1_ps (f.outputScale));
}

// The decimation over a window of 129 oversampled values (oldest first), folded about the centre tap.
forcedinline float decimate (const float* window) noexcept
{
    __m128 acc[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    const auto fold = [window] (int k)
    {
        const __m128 outer =
            _mm_add_ps (_mm_loadu_ps (window + k), reversed (_mm_loadu_ps (window + 2 * decimationCentre - 3 - k)));
        return _mm_mul_ps (outer, _mm_load_ps (decimationHalf.data() + k));
    };
    for (int j = 0; j < decimationCentre; j += 16)
    {
        acc[0] = _mm_add_ps (acc[0], fold (j));
        acc[1] = _mm_add_ps (acc[1], fold (j + 4));
        acc[2] = _mm_add_ps (acc[2], fold (j + 8));
        acc[3] = _mm_add_ps (acc[3], fold (j + 12));
    }
    return sumOf (_mm_add_ps (_mm_add_ps (acc[0], acc[1]), _mm_add_ps (acc[2], acc[3]))) +
           window[decimationCentre] * decimation[(size_t)decimationCentre];
}
#endif
} // namespace

float SaturationShaper::driveScale (float driveShare) noexcept { return tableAt (scaleByDrive, driveShare); }

void SaturationShaper::initialise() noexcept
{
    for (auto& channel : channels)
        channel = ChannelState{};
}

template <int count>
void SaturationShaper::run (const int (&channelIndex)[count], float (&samples)[count], float scale) noexcept
{
    const ShapingFactors f = factorsFor (drive, scale);
    const float* inputWindows[count];
    for (int c = 0; c < count; ++c)
    {
        auto& state = channels[(size_t)channelIndex[c]];
        state.smoothed = (1.0f - f.smoothing) * state.smoothed + f.smoothing * samples[c];
        state.input[(size_t)state.inputPosition] = state.smoothed;
        state.input[(size_t)(state.inputPosition + inputSize)] = state.smoothed;
        state.inputPosition = (state.inputPosition + 1) & (inputSize - 1);
        inputWindows[c] = state.input.data() + state.inputPosition + inputSize - windowLength;
    }

#if KELVANE_SATURATION_SSE2
    __m128 sub[count];
    for (int c = 0; c < count; ++c)
        sub[c] = interpolate (inputWindows[c]);
    const float* oversampledWindows[count];
    for (int c = 0; c < count; ++c)
    {
        auto& state = channels[(size_t)channelIndex[c]];
        // The position moves in steps of four, so both copies of the four new values are aligned.
        const __m128 shaped = shape (sub[c], f);
        _mm_store_ps (state.oversampled.data() + state.oversampledPosition, shaped);
        _mm_store_ps (state.oversampled.data() + state.oversampledPosition + oversampledSize, shaped);
        state.oversampledPosition = (state.oversampledPosition + 4) & (oversampledSize - 1);
        oversampledWindows[c] = state.oversampled.data() + state.oversampledPosition + oversampledSize - 129;
    }
    for (int c = 0; c < count; ++c)
        samples[c] = decimate (oversampledWindows[c]);
#else
    for (int c = 0; c < count; ++c)
    {
        auto& state = channels[(size_t)channelIndex[c]];
        float sub[4]{};
        for (size_t q = 0; q < 4; ++q)
            for (size_t j = 0; j < (size_t)windowLength; ++j)
                sub[q] += inputWindows[c][j] * phaseRows[q][j];
        for (const float e : sub)
        {
            // NaN reads the table's first point instead of indexing outside it.
            float u = 0.5f + f.inputScale * e;
            u = (u > 0.0f ? (u < 1.0f ? u : 1.0f) : 0.0f) * 1024.0f;
            const int i = static_cast<int> (u);
            const float low = shapingCurve[(size_t)i];
            const float shaped =
                (low + (shapingCurve[(size_t)std::min (i + 1, 1024)] - low) * (u - static_cast<float> (i))) *
                f.outputScale;
            state.oversampled[(size_t)state.oversampledPosition] = shaped;
            state.oversampled[(size_t)(state.oversampledPosition + oversampledSize)] = shaped;
            state.oversampledPosition = (state.oversampledPosition + 1) & (oversampledSize - 1);
        }
        const float* window = state.oversampled.data() + state.oversampledPosition + oversampledSize - 129;
        float y = window[decimationCentre] * decimation[(size_t)decimationCentre];
        for (int j = 0; j < decimationCentre; ++j)
            y += (window[j] + window[2 * decimationCentre - j]) * decimation[(size_t)j];
        samples[c] = y;
    }
#endif
}

float SaturationShaper::process (int channel, float sample, float scale) noexcept
{
    const int index[1]{channel};
    float samples[1]{sample};
    run<1> (index, samples, scale);
    return samples[0];
}

void SaturationShaper::processPair (float& left, float& right, float scale) noexcept
{
    static constexpr int index[2]{0, 1};
    float samples[2]{left, right};
    run<2> (index, samples, scale);
    left = samples[0];
    right = samples[1];
}
