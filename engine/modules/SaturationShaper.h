#pragma once

#include "dsp/Lanes.h"

#include <array>

/**
    The saturation's core, one sample of one channel (0 or 1) at a time: a drive-dependent one-pole smoothing
    filter, four-times oversampling by a polyphase low-pass, an asymmetric table curve on every sub-sample, and
    decimation by a 129-tap low-pass. The two filters together delay the signal by latencySamples.
*/
class SaturationShaper
{
public:
    /** Clears every history and filter state. */
    void initialise() noexcept;

    /** Runs one input sample of `channel` through the shaper at the drive scale `scale` (driveScale (drive)): with
        FloatLanes its four sub-samples side by side, with float one after another (the plain reference). */
    template <typename T = FloatLanes> float process (int channel, float sample, float scale) noexcept;

    /** Runs one frame of both channels through the shaper side by side, in place; the same as process() on
        channel 0 and then on channel 1. */
    void processPair (float& left, float& right, float scale) noexcept;

    /** The drive scale L for the drive 0..1: 9.33 at 0, down to 1 at full drive. */
    static float driveScale (float driveShare) noexcept;

    /** Drive 0..1, written before each call. */
    float drive = 0.0f;

    /** Input samples by which the output lags. */
    static constexpr int latencySamples = 32;

private:
    // Each history is written twice, `size` apart, so that its newest values always lie in one run of memory.
    static constexpr int inputSize = 64;
    static constexpr int oversampledSize = 256;

    struct ChannelState
    {
        // Each smoothed input is held in all four lanes, so that a tap's value loads straight into lanes.
        alignas (16) std::array<float, 2 * inputSize * FloatLanes::size> input{};
        alignas (16) std::array<float, 2 * oversampledSize> oversampled{};
        int inputPosition = 0;
        int oversampledPosition = 0;
        float smoothed = 0.0f;
    };

    // One input sample of each listed channel, in place, the sub-samples T at a time.
    template <typename T, int count>
    void run (const int (&channelIndex)[count], float (&samples)[count], float scale) noexcept;

    std::array<ChannelState, 2> channels{};
};
