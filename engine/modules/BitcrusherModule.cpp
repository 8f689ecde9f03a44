/*
 * Bit crusher run frame by frame: effect sweeps the depth at the frame's position and, whenever
 * its channel's counter is a multiple of holdLength, quantises a fresh input-gained sample;
 * otherwise it repeats the held value. quantise caches the step for the last depth and adds dither
 * from nextRandom. prepare stores the spec and resets the channel states.
 */
#include "modules/BitcrusherModule.h"

#include "frame/FrameRoadBodies.h"

void BitcrusherModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    numChannels = static_cast<int> (spec.numChannels);
    reset();
}

void BitcrusherModule::reset() noexcept
{
    for (auto& state : channels)
        state = ChannelState{};
}

int BitcrusherModule::holdLength (float depth) noexcept
{
    // Depth 1 gives 15 * 0.3 + 1 = 5.5, truncated to 5; depth 12 gives 2.2, so 2; depth 13 gives
    // 1.9, so 1.
    const int length = static_cast<int> ((16.0f - depth) * 0.3f + 1.0f);
    return length < 2 ? 1 : length;
}

int BitcrusherModule::nextRandom() noexcept
{
    randomState = randomState * 1103515245u + 12345u;
    return static_cast<int> ((randomState / 65536u) % 32768u);
}

float BitcrusherModule::quantise (float xi, float depth) noexcept
{
    if (depth >= 16.0f)
        return xi;
    // The depth repeats across a frame's channels and while it is held: the power is computed on a change only.
    if (depth != lastBits)
    {
        lastBits = depth;
        step = 2.0f / std::exp2 (depth);
    }
    // The generator's 0..32767 maps to -0.5..0.5, so the dither spans a quarter step either way.
    const float dither = (static_cast<float> (nextRandom()) / 32767.0f - 0.5f) * step * 0.5f;
    return juce::jlimit (-1.0f, 1.0f, std::round ((xi + dither) / step) * step);
}

forcedinline float BitcrusherModule::effect (const FrameSample& s, int channel) noexcept
{
    const float depth = bits.sweep (s.f.t);
    auto& state = channels[channel > 0 ? 1 : 0];
    if (state.counter % holdLength (depth) == 0)
        state.held = quantise (s.xi, depth);
    state.counter = (state.counter + 1) % counterPeriod;
    return s.gainOnMix (state.held);
}

template class FrameRoads<BitcrusherModule>;
