/*
 * Implements the shaper's per-sample path: each input is smoothed by a one-pole whose coefficient
 * follows the drive, written into a doubled input ring, interpolated to four sub-samples, shaped,
 * written into a doubled oversampled ring and decimated back to one sample. The smoothing
 * coefficient and the drive scale come from 21-entry tables read by linear interpolation. run
 * takes an array of channel indices and samples, with T either float or FloatLanes; process passes
 * one channel and processPair passes channels 0 and 1 together. Each ring stores every value
 * twice, so a window ending at the newest value is contiguous.
 */
#include "modules/SaturationShaper.h"

#include "modules/SaturationShaperStages.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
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
    // Shares of 0 or below, and NaN, give the first entry.
    if (!(driveShare > 0.0f))
        return table[0];
    if (driveShare >= 1.0f)
        return table[20];
    // Share 0.52 gives position 10.4 and i 10, so the scale is 2.25 + (2.0083 - 2.25) * 0.4, about
    // 2.153; the min with 19 guards i + 1.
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
    // One Newton step refines the estimate y of 1 / sqrt (square).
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
    // At scale 1 the input scale is about 0.297 and the output scale 0.842.
    return {tableAt (smoothingByDrive, drive), 0.2969696f * inverseOf (2.35f * scale - 1.35f), scale * 0.84183705f};
}
} // namespace

float SaturationShaper::driveScale (float driveShare) noexcept { return tableAt (scaleByDrive, driveShare); }

void SaturationShaper::initialise() noexcept
{
    for (auto& channel : channels)
        channel = ChannelState{};
}

template <typename T, int count>
void SaturationShaper::run (const int (&channelIndex)[count], float (&samples)[count], float scale) noexcept
{
    using namespace saturation_shaper;
    constexpr int width = lanes::laneCount<T>;
    // Four sub-samples per input: one group of four lanes, or four single floats.
    constexpr int groups = 4 / width; // of sub-samples, T at a time
    const ShapingFactors f = factorsFor (drive, scale);
    const float* inputWindows[count];
    for (int c = 0; c < count; ++c)
    {
        auto& state = channels[(size_t)channelIndex[c]];
        // One-pole step toward the input; at drive 0 the new sample weighs about 0.98.
        state.smoothed = (1.0f - f.smoothing) * state.smoothed + f.smoothing * samples[c];
        const FloatLanes held (state.smoothed);
        held.store (state.input.data() + FloatLanes::size * state.inputPosition);
        // Written a second time inputSize slots on, so the window starting inputSize -
        // windowLength past the new position holds the newest windowLength values in a row.
        held.store (state.input.data() + FloatLanes::size * (state.inputPosition + inputSize));
        state.inputPosition = (state.inputPosition + 1) & (inputSize - 1);
        inputWindows[c] = state.input.data() + FloatLanes::size * (state.inputPosition + inputSize - windowLength);
    }

    T sub[count][groups];
    // Sub-sample group g starts at lane offset g * width.
    for (int c = 0; c < count; ++c)
        for (int g = 0; g < groups; ++g)
            sub[c][g] = interpolate<T> (inputWindows[c], g * width);
    const float* oversampledWindows[count];
    for (int c = 0; c < count; ++c)
    {
        auto& state = channels[(size_t)channelIndex[c]];
        // The position moves in steps of four, so both copies of the four new values are aligned.
        float* const newest = state.oversampled.data() + state.oversampledPosition;
        for (int g = 0; g < groups; ++g)
        {
            const T shaped = shape (sub[c][g], f.inputScale, f.outputScale);
            lanes::store (shaped, newest + g * width);
            lanes::store (shaped, newest + g * width + oversampledSize);
        }
        // Four sub-samples per input, so the position moves by four and wraps at oversampledSize.
        state.oversampledPosition = (state.oversampledPosition + 4) & (oversampledSize - 1);
        oversampledWindows[c] =
            state.oversampled.data() + state.oversampledPosition + oversampledSize - decimationLength;
    }
    for (int c = 0; c < count; ++c)
        samples[c] = decimate<T> (oversampledWindows[c]);
}

template <typename T> float SaturationShaper::process (int channel, float sample, float scale) noexcept
{
    const int index[1]{channel};
    float samples[1]{sample};
    run<T> (index, samples, scale);
    return samples[0];
}

// Explicit instantiations for single-float and lane-wide processing.
template float SaturationShaper::process<FloatLanes> (int, float, float) noexcept;
template float SaturationShaper::process<float> (int, float, float) noexcept;

void SaturationShaper::processPair (float& left, float& right, float scale) noexcept
{
    // processPair always works on channels 0 and 1.
    static constexpr int index[2]{0, 1};
    float samples[2]{left, right};
    run<FloatLanes> (index, samples, scale);
    left = samples[0];
    right = samples[1];
}
