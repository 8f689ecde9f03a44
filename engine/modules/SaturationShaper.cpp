#include "SaturationShaper.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

// The four interpolation phases interleaved tap by tap (R3's 33rd tap last, the others' zero), so that one pass
// over the input window computes the four sub-samples side by side. R2 mirrors R0 and R1 and R3 are symmetric,
// so each phase reads the window oldest first.
using PhaseTaps = std::array<float, 4>;
constexpr std::array<PhaseTaps, 33> interleavedPhases = []
{
    std::array<PhaseTaps, 33> taps{};
    for (size_t k = 0; k < 32; ++k)
        taps[k] = {interpolationR0[k], interpolationR1[k], interpolationR2[k], interpolationR3[k]};
    taps[32] = {0.0f, 0.0f, 0.0f, interpolationR3Last};
    return taps;
}();

float tableAt (const std::array<float, 21>& table, float driveShare) noexcept
{
    if (!(driveShare > 0.0f))
        return table[0];
    if (driveShare >= 1.0f)
        return table[20];
    const float position = driveShare * 20.0f;
    const int i = std::min (static_cast<int> (position), 19);
    return table[(size_t)i] + (table[(size_t)i + 1] - table[(size_t)i]) * (position - static_cast<float> (i));
}

// Dot products in eight independent lanes, which the compiler turns into vector arithmetic.
template <int length> float dot (const float* a, const float* b) noexcept
{
    std::array<float, 8> lanes{};
    int j = 0;
    for (; j + 8 <= length; j += 8)
        for (int l = 0; l < 8; ++l)
            lanes[(size_t)l] += a[j + l] * b[j + l];
    float sum = ((lanes[0] + lanes[4]) + (lanes[1] + lanes[5])) + ((lanes[2] + lanes[6]) + (lanes[3] + lanes[7]));
    for (; j < length; ++j)
        sum += a[j] * b[j];
    return sum;
}

// 1 / |g| by the bit-level inverse square root of g * g and one Newton step, signed like g.
float inverseOf (float g) noexcept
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
} // namespace

float SaturationShaper::driveScale (float driveShare) noexcept { return tableAt (scaleByDrive, driveShare); }

void SaturationShaper::initialise() noexcept
{
    for (auto& channel : channels)
        channel = ChannelState{};
}

float SaturationShaper::process (int channel, float sample, float scale) noexcept
{
    auto& state = channels[(size_t)channel];
    const float p = tableAt (smoothingByDrive, drive);
    state.smoothed = (1.0f - p) * state.smoothed + p * sample;

    state.input[(size_t)state.inputPosition] = state.smoothed;
    state.input[(size_t)(state.inputPosition + inputSize)] = state.smoothed;
    state.inputPosition = (state.inputPosition + 1) & (inputSize - 1);
    // The 33 newest inputs, oldest first.
    const float* window = state.input.data() + state.inputPosition + inputSize - 33;
    PhaseTaps sub{};
    for (size_t j = 0; j < interleavedPhases.size(); ++j)
        for (size_t q = 0; q < 4; ++q)
            sub[q] += window[j] * interleavedPhases[j][q];

    const float g = 2.35f * scale - 1.35f;
    const float inputScale = 0.2969696f * inverseOf (g);
    const float outputScale = scale * 0.84183705f;
    for (const float e : sub)
    {
        // NaN reads the table's first point instead of indexing outside it.
        float u = 0.5f + inputScale * e;
        u = (u > 0.0f ? (u < 1.0f ? u : 1.0f) : 0.0f) * 1024.0f;
        const int i = static_cast<int> (u);
        const float low = shapingCurve[(size_t)i];
        const float shaped = low + (shapingCurve[(size_t)std::min (i + 1, 1024)] - low) * (u - static_cast<float> (i));
        state.oversampled[(size_t)state.oversampledPosition] = shaped * outputScale;
        state.oversampled[(size_t)(state.oversampledPosition + oversampledSize)] = shaped * outputScale;
        state.oversampledPosition = (state.oversampledPosition + 1) & (oversampledSize - 1);
    }
    return dot<129> (state.oversampled.data() + state.oversampledPosition + oversampledSize - 129, decimation.data());
}
