#pragma once

#include "frame/FrameRoads.h"
#include "frame/FxModuleFrame.h"
#include "dsp/InterpolatedDelayLine.h"
#include "frame/RampedFrameGains.h"
#include "modules/TapeMachine.h"

#include <array>

/** Tape wow and flutter: a short delay modulated by a 0.5 Hz wow and a 6 Hz flutter oscillator, coloured by a
    fixed tape-response core. Channels other than 0 and 1 pass; the output gain acts on the wet signal only. */
class TapesimModule : public FrameRoads<TapesimModule, MixOffPass::throughInputGain>
{
public:
    /** Stores the rate, sizes the delay lines, sets the cores to their neutral drive, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Empties the delay lines and cores and restarts both oscillators. */
    void reset() noexcept;

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Wow start and end (%). */
    SweptControl wow{25.0f, 0.0f, 100.0f};
    /** Flutter start and end (%). */
    SweptControl flutter{25.0f, 0.0f, 100.0f};

private:
    friend FrameRoads;
    // Channels other than 0 and 1 pass through.
    bool passes (int channel) const noexcept { return channel < 0 || channel > 1; }
    // The wow, flutter and tape machine on one sample: the output from the input-gained sample. Channel 0 advances
    // the oscillators.
    forcedinline float effect (const FrameSample& s, int channel) noexcept;
    // The stereo frames of a run whose mix is on, in three steps: each frame's values and delays (the oscillators
    // computed once a frame), then both cores side by side, then the mixes. Per frame: the input-gained samples,
    // the delayed samples (then the cores' outputs), the cores' drive and compensation, the mix as a fraction, the
    // output gain and the frame's index in the block.
    struct Run : FrameRun<64>
    {
        std::array<float, capacity> dryLeft, dryRight, left, right, drive, compensation, mix, outputGain;
        std::array<int, capacity> frame;
    };
    forcedinline void takeFrame (Run& run, int k, int i, const StereoFrameSample& s) noexcept;
    forcedinline void finishRun (Run& run, int start, int count, const ChainBlock& block) noexcept;
    // Both phases forward by one frame (channel 0's call), and the oscillator values of both channels with them.
    void advanceOscillators() noexcept;
    // The wow sine and flutter shape of each channel for the current phases.
    void updateOscillatorValues() noexcept;
    // Writes `s` into the channel's line and reads it back at the current wow and flutter delay.
    float delayed (int channel, float s, float wowPercent, float flutterPercent) noexcept;
    // Hands the cores a new drive and compensation when wow plus flutter has moved.
    void updateAmount (float wowPercent, float flutterPercent) noexcept;

    float sampleRate = 44100.0f;
    float wowStep = 0.5f / 44100.0f;
    float flutterStep = 6.0f / 44100.0f;
    std::array<InterpolatedDelayLine, 2> lines;
    std::array<TapeMachine, 2> machines;
    float lastAmount = -1.0f;
    float wowPhase = 0.0f;
    float flutterPhase = 0.0f;
    // Per channel, computed once a frame: the wow sine and the flutter shape, each -1..1.
    std::array<double, 2> wowSine{};
    std::array<double, 2> flutterShape{};
    RampedFrameGains gains;
};
