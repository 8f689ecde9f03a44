#pragma once

#include "frame/FrameRoads.h"
#include "frame/RampedFrameGains.h"
#include "frame/FxModuleFrame.h"

#include <array>

/** Rate reduction by sample-and-hold: the more degrade, the longer each sample is held. */
class LofiModule : public FrameRoads<LofiModule, MixOffPass::throughOutputGain>
{
public:
    /** Stores the rate and the channel count (at most 2); a spec without channels or block size changes nothing. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Keeps the held samples and countdowns: they run on from construction. */
    void reset() noexcept;

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Degrade start and end (%). */
    SweptControl degrade{0.0f, 0.0f, 100.0f};

private:
    friend FrameRoads;
    // Channels beyond the prepared count, and every sample before a rate is prepared, pass through.
    bool passes (int channel) const noexcept { return channel < 0 || channel >= numChannels || !(sampleRate > 0.0f); }
    // The sample and hold on one sample; the dry part is the ungained input, and the output gain acts on both.
    forcedinline float effect (const FrameSample& s, int channel) noexcept;
    struct ChannelState
    {
        float held = 0.0f;
        int countdown = 0;
    };

    float sampleRate = 44100.0f;
    int numChannels = 0;
    std::array<ChannelState, 2> channels{};
    RampedFrameGains gains;
};
