#pragma once

#include "frame/FrameRoads.h"
#include "frame/FxModuleFrame.h"
#include "frame/RampedFrameGains.h"

#include <array>
#include <cstdint>

/** Quantises to a (possibly fractional) bit depth with a little dither, holding each value for longer as the
    depth falls. Channels 1 and above share channel 1's running state. */
class BitcrusherModule : public FrameRoads<BitcrusherModule>
{
public:
    /** Stores the rate and channel count, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Clears the held samples and restarts the hold counters. */
    void reset() noexcept;

    /** Restarts the dither's generator from `seed`, for a repeatable sequence. */
    void setSeed (std::uint32_t seed) noexcept { randomState = seed; }

    /** The hold length at a bit depth: 1 at 16 bits, up to 5 at 1 bit. */
    static int holdLength (float bits) noexcept;

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Bit start and end (bits). */
    SweptControl bits{16.0f, 1.0f, 16.0f};

private:
    friend FrameRoads;
    // The hold and the quantiser on one sample: the output from the input-gained sample.
    forcedinline float effect (const FrameSample& s, int channel) noexcept;
    struct ChannelState
    {
        float held = 0.0f;
        int counter = 0;
    };

    // A new value is taken when the counter is a multiple of the hold length (1..5). Counting modulo 60, a
    // multiple of every such length, gives the same multiples without ever overflowing.
    static constexpr int counterPeriod = 60;

    float quantise (float xi, float depth) noexcept;
    int nextRandom() noexcept;

    float sampleRate = 44100.0f;
    int numChannels = 0;
    std::array<ChannelState, 2> channels{};
    // The dither's generator: the classic C library recurrence (0..32767), per instance so that instances on
    // different threads neither share nor lock a state.
    std::uint32_t randomState = 1;
    float lastBits = -1.0f;
    float step = 1.0f;
    RampedFrameGains gains;
};
