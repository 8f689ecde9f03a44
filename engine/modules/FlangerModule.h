#pragma once

#include "frame/ChainBlock.h"
#include "frame/FxModuleFrame.h"
#include "dsp/StereoDelayLine.h"
#include "frame/FrameSharedGains.h"
#include "dsp/PhaseSine.h"
#include "dsp/Lanes.h"
#include "frame/StereoFrames.h"

#include <array>

/** Flanger: per channel a delay of 5.05 ms swung by up to 4.95 ms by a sine (the right channel's half a cycle
    behind), with feedback through a DC blocker; the blocked delayed signal is added to the input. A channel index
    of 2 or more uses channel 1's state. */
class FlangerModule
{
public:
    /** Stores the rate, sizes the delay lines, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Empties the delay lines, the feedback and the DC blockers; the left sine restarts at 0, the right at pi. */
    void reset() noexcept;
    /** One sample of one channel; each channel advances its own sine. */
    float processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                         int refreshLength) noexcept;
    /** Runs the module over the block in place, frame by frame. */
    void processBlock (const ChainBlock& block) noexcept;

    /** Called by the engine after a rate change. The audio thread takes each sample's sine increment from the
        swept rate itself, so nothing running needs to change here (and a setter must not touch it). */
    void updateRate() noexcept {}

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Depth start and end (%). */
    SweptControl depth{25.0f, 0.0f, 100.0f};
    /** Rate start and end (Hz). */
    SweptControl rate{1.0f, 0.1f, 20.0f};
    /** Feedback start and end. */
    SweptControl feedback{0.0f, -0.95f, 0.95f};

private:
    // The swept comb on one sample, inside the frame's road and forced inline into it: the output from the input-gained
    // sample.
    forcedinline float effect (const FrameSample& s, int channel) noexcept;
    // processSample's work, forced inline into processBlock's loop (defined and used in the .cpp only).
    forcedinline float processSampleInline (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                            int refreshLength) noexcept;
    struct Channel
    {
        float phase = 0.0f;
        PhaseSine sine;
        float blockerInput = 0.0f;
        float blockerOutput = 0.0f;
    };

    // Frames whose controls the block loop works out before it runs their signal.
    static constexpr int subBlock = 32;

    // Takes the frame's swept depth, rate and feedback.
    void startFrame (float t) noexcept;
    // The delay (samples) at channel record `c`'s phase, which then moves on by a frame.
    float delayOf (Channel& c) noexcept;
    // Both channels of frames start .. start + count - 1 at once while the lines' write indexes agree: the controls
    // of every frame first, then the signal with left and right side by side, each step as processSampleInline
    // takes it for channel 0 and then channel 1; `values` holds each frame's values.
    void processStereoRun (const ChainBlock& block, int start, int count, const FrameValues* values) noexcept;

    float sampleRate = 44100.0f;
    StereoDelayLine lines;
    std::array<Channel, 2> channels;
    // The sine's phase increment for the last rate asked for (both channels of a frame ask for the same).
    float incrementRate = -1.0f;
    float increment = 0.0f;
    FrameSharedGains gains;
    float depthNow = 0.0f, feedbackNow = 0.0f; // this frame's swept controls
};
