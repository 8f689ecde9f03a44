#pragma once

#include "frame/FrameRoads.h"
#include "frame/FxModuleFrame.h"
#include "dsp/StereoDelayLine.h"
#include "frame/FrameSharedGains.h"
#include "dsp/PhaseSine.h"
#include "dsp/Lanes.h"

#include <array>

/** Three-voice chorus: per channel, three reads of one delay line at 15, 15.3 and 15.6 ms, each swung by up to 8 ms
    by its own sine (at 0.8, 1 and 1.2 times the rate), averaged with fixed voice weights, smoothed by a 12 kHz
    one-pole and softly saturated. A channel index of 2 or more uses channel 1's state. */
class ChorusModule : public FrameRoads<ChorusModule>
{
public:
    /** Stores the rate and the channel count (at most 2), sizes the delay lines, sets the voices, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Empties the delay lines and restarts every voice's sine at phase 0. */
    void reset() noexcept;

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Depth start and end (%). */
    SweptControl depth{30.0f, 0.0f, 100.0f};
    /** Rate start and end (Hz). */
    SweptControl rate{0.6f, 0.1f, 10.0f};

    static constexpr int numVoices = 3;

private:
    friend FrameRoads;
    // The voices on one sample: the output from the input-gained sample. Each channel advances its own voices.
    forcedinline float effect (const FrameSample& s, int channel) noexcept;
    struct Channel
    {
        std::array<float, numVoices> phase{};
        std::array<float, numVoices> gain{1.0f, 1.0f, 1.0f};
        float inverseGainSum = 1.0f / 3.0f;
        float smoothed = 0.0f;
    };

    // The stereo frames of a run whose mix is on, for channel records whose phases and write indexes agree: the
    // controls of every frame first (each voice's delay), then the signal with left and right side by side, each step
    // as the effect takes it for channel 0 and then channel 1, then the saturation and the mix two frames (four
    // lanes) at a time. Per frame: its index in the block, its input-gained pair, its mix and output gain.
    struct Run : FrameRun<32>
    {
        int frame[capacity];
        float delays[capacity][numVoices];
        float mix[capacity], gain[capacity];
        // Each frame's input-gained pair and smoothed pair, left and right side by side, with room for an odd
        // run's last pair of lanes.
        float inputs[2 * capacity + 2];
        float smooth[2 * capacity + 2];
    };
    forcedinline void takeFrame (Run& run, int k, int i, const StereoFrameSample& s) noexcept;
    forcedinline void finishRun (Run& run, int start, int count, const ChainBlock& block) noexcept;
    // Both channels run side by side while their voices and lines are in step.
    bool takesStereoFrames() const noexcept
    {
        return sampleRate > 0.0f && lines.isReady() && lines.inStep() && channels[0].phase == channels[1].phase;
    }

    // The frame's swing and the voices' phase increments, from its swept depth and rate.
    void startFrame (float depthPercent, float rateHz) noexcept;
    // Each voice's delay (samples) at channel record `c`'s phases, which then move on by a frame.
    void voiceDelays (Channel& c, float* delays) noexcept;
    // The smoothed and saturated wet sample of channel `k` from its voices' weighted sum.
    float wetOf (int k, float sum) noexcept;

    float sampleRate = 44100.0f;
    int numChannels = 2;
    float smoothingCoefficient = 0.0f;
    std::array<float, numVoices> voiceDelay{}; // base delay plus the voice's offset, in samples
    // One line per channel serves all three voices: they would each write the same sample at the same index.
    StereoDelayLine lines;
    std::array<Channel, 2> channels;
    // The voices' phase increments for the last rate asked for (both channels of a frame ask for the same).
    float incrementRate = -1.0f;
    std::array<float, numVoices> increment{};
    // Each voice's sine, computed once for a phase (channel 1 usually asks for the phase channel 0 just used).
    std::array<PhaseSine, numVoices> sines;
    FrameSharedGains gains;
    float swingNow = 0.0f; // this frame's swing of the delay, in samples
};
