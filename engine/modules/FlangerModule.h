#pragma once

#include "frame/FrameRoads.h"
#include "frame/FxModuleFrame.h"
#include "dsp/StereoDelayLine.h"
#include "frame/FrameSharedGains.h"
#include "dsp/PhaseSine.h"
#include "dsp/Lanes.h"

#include <array>

/** Flanger: per channel a delay of 5.05 ms swung by up to 4.95 ms by a sine (the right channel's half a cycle
    behind), with feedback through a DC blocker; the blocked delayed signal is added to the input. A channel index
    of 2 or more uses channel 1's state. */
class FlangerModule : public FrameRoads<FlangerModule>
{
public:
    /** Stores the rate, sizes the delay lines, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Empties the delay lines, the feedback and the DC blockers; the left sine restarts at 0, the right at pi. */
    void reset() noexcept;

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
    friend FrameRoads;
    // The swept comb on one sample: the output from the input-gained sample. Each channel advances its own sine.
    forcedinline float effect (const FrameSample& s, int channel) noexcept;
    struct Channel
    {
        float phase = 0.0f;
        PhaseSine sine;
        float blockerInput = 0.0f;
        float blockerOutput = 0.0f;
    };

    // The stereo frames of a run whose mix is on, while the lines' write indexes agree: the controls of every frame
    // first (feedback and both delays), then the signal with left and right side by side, each step as the effect
    // takes it for channel 0 and then channel 1. Per frame: its index in the block, its input-gained pair, its mix
    // and output gain.
    struct Run : FrameRun<32>
    {
        int frame[capacity];
        float delays[capacity][2], feedbacks[capacity];
        float inputs[2 * capacity];
        float mix[capacity], gain[capacity];
    };
    forcedinline void takeFrame (Run& run, int k, int i, const StereoFrameSample& s) noexcept;
    forcedinline void finishRun (Run& run, int start, int count, const ChainBlock& block) noexcept;
    // Both channels run side by side while their lines are in step.
    bool takesStereoFrames() const noexcept { return sampleRate > 0.0f && lines.isReady() && lines.inStep(); }

    // Takes the frame's swept depth, rate and feedback.
    void startFrame (float t) noexcept;
    // The delay (samples) at channel record `c`'s phase, which then moves on by a frame.
    float delayOf (Channel& c) noexcept;

    float sampleRate = 44100.0f;
    StereoDelayLine lines;
    std::array<Channel, 2> channels;
    // The sine's phase increment for the last rate asked for (both channels of a frame ask for the same).
    float incrementRate = -1.0f;
    float increment = 0.0f;
    FrameSharedGains gains;
    float depthNow = 0.0f, feedbackNow = 0.0f; // this frame's swept controls
};
