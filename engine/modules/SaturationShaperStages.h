#pragma once

#include "dsp/Lanes.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>

/**
    The saturation shaper's three stages, each written once over its value type: instantiated with float it is the
    plain reference, one sub-sample at a time; with FloatLanes it is what the shaper runs, the four sub-samples of an
    input sample side by side.
*/
namespace saturation_shaper
{
#include "modules/SaturationShaperTables.inc"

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
constexpr int decimationLength = 2 * decimationCentre + 1;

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

// The phases' coefficients tap by tap, the four phases side by side.
alignas (16) constexpr std::array<std::array<float, 4>, windowLength> phaseColumns = []
{
    std::array<std::array<float, 4>, windowLength> columns{};
    for (size_t k = 0; k < (size_t)windowLength; ++k)
        for (size_t q = 0; q < 4; ++q)
            columns[k][q] = phaseRows[q][k];
    return columns;
}();

// The curve as (value, step to the next value) pairs, one 64-bit load per look-up; the last point's step is 0.
alignas (16) constexpr std::array<std::array<float, 2>, 1025> curveSteps = []
{
    std::array<std::array<float, 2>, 1025> steps{};
    for (size_t i = 0; i < steps.size(); ++i)
        steps[i] = {shapingCurve[i], shapingCurve[std::min (i + 1, (size_t)1024)] - shapingCurve[i]};
    return steps;
}();

// The decimation's taps up to its centre, aligned for the lane loads.
alignas (16) constexpr std::array<float, decimationCentre> decimationHalf = []
{
    std::array<float, decimationCentre> half{};
    for (size_t j = 0; j < half.size(); ++j)
        half[j] = decimation[j];
    return half;
}();

/** The sub-samples of a window of 33 smoothed inputs, oldest first, each held four times over: phase `firstPhase`
    (0..3) for float, phases 0..3 in lanes 0..3 for FloatLanes (firstPhase 0). */
template <typename T> forcedinline T interpolate (const float* window, int firstPhase) noexcept
{
    const auto tap = [window, firstPhase] (int k)
    {
        return lanes::load<T> (window + FloatLanes::size * k) *
               lanes::load<T> (phaseColumns[(size_t)k].data() + firstPhase);
    };
    // Four running sums, each over every fourth tap, added in pairs at the end: the last takes taps 0, 4, ..., 32,
    // the others start at taps 1, 2 and 3.
    T sum0 = {}, sum1 = {}, sum2 = {}, sum3 = {};
    sum3 += tap (0);
    for (int k = 1; k < windowLength; k += 4)
    {
        sum0 += tap (k);
        sum1 += tap (k + 1);
        sum2 += tap (k + 2);
        sum3 += tap (k + 3);
    }
    return (sum0 + sum1) + (sum2 + sum3);
}

/** The curve at the sub-samples `e`, scaled: 0.5 + inputScale e is clamped to 0..1 (NaN reads the first point),
    and the curve is interpolated between its 1025 points; the result times outputScale. */
template <typename T> forcedinline T shape (T e, float inputScale, float outputScale) noexcept
{
    const T u = lanes::min (lanes::max (0.5f + inputScale * e, T (0.0f)), T (1.0f)) * 1024.0f;
    const auto index = lanes::truncateToInt (u);
    const T fraction = u - T (index);
    T value, step;
    lanes::gatherPairs (curveSteps[0].data(), index, value, step);
    return (value + step * fraction) * outputScale;
}

/** The decimation filter over a window of 129 oversampled values, oldest first. */
template <typename T> forcedinline float decimate (const float* window) noexcept
{
    constexpr int width = lanes::laneCount<T>;
    // The values k and 128 - k share a tap, so they are added before their one multiplication.
    const auto foldedTaps = [window] (int k)
    {
        const T outer =
            lanes::load<T> (window + k) + lanes::reversed (lanes::load<T> (window + decimationLength - width - k));
        return outer * lanes::load<T> (decimationHalf.data() + k);
    };
    // Four running sums, each over every fourth run of `width` taps, so that their additions overlap.
    T sum0 = {}, sum1 = {}, sum2 = {}, sum3 = {};
    for (int j = 0; j < decimationCentre; j += 4 * width)
    {
        sum0 += foldedTaps (j);
        sum1 += foldedTaps (j + width);
        sum2 += foldedTaps (j + 2 * width);
        sum3 += foldedTaps (j + 3 * width);
    }
    return lanes::sum ((sum0 + sum1) + (sum2 + sum3)) + window[decimationCentre] * decimation[(size_t)decimationCentre];
}
} // namespace saturation_shaper
