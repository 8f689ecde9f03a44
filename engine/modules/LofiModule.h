#pragma once

#include "frame/ChainBlock.h"
#include "frame/RampedFrameGains.h"
#include "frame/FxModuleFrame.h"

#include <array>

/** Rate reduction by sample-and-hold: the more degrade, the longer each sample is held. */
class LofiModule
{
public:
    /** Stores the rate and the channel count (at most 2); a spec without channels or block size changes nothing. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Keeps the held samples and countdowns: they run on from construction. */
    void reset() noexcept;
    /** One sample of one channel; channels beyond the prepared count pass through. */
    float processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                         int refreshLength) noexcept;
    /** Runs the module over the block in place, frame by frame. */
    void processBlock (const ChainBlock& block) noexcept;

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Degrade start and end (%). */
    SweptControl degrade{0.0f, 0.0f, 100.0f};

private:
    // processSample's work, forced inline into processBlock's loop (defined and used in the .cpp only).
    forcedinline float processSampleInline (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                            int refreshLength) noexcept;
    struct ChannelState
    {
        float held = 0.0f;
        int countdown = 0;
    };

    float sampleRate = 44100.0f;
    int numChannels = 0;
    std::array<ChannelState, 2> channels{};
    RampedFrameGains frameGains;
};
