#pragma once

#include "dsp/AnchoredExponential.h"
#include "frame/ChainBlock.h"
#include "frame/FxModuleFrame.h"
#include "frame/RampedFrameGains.h"
#include "frame/StereoFrames.h"

#include <array>

/** Amplitude chopper: a rectangular on/off gate at the tremolo speed whose "off" part lasts half a period (at most
    100 ms) at a level of 1 - depth, smoothed by a one-pole whose time scales with the period. */
class TremoloModule
{
public:
    /** Stores the rate, the start period and off level, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Restarts the gate at its "on" target with the smoothed gains near 0, so the wet part fades in. */
    void reset() noexcept;
    /** One sample of one channel; channel 0 (or a negative index) advances the gate. */
    float processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                         int refreshLength) noexcept;
    /** Runs the module over the block in place, frame by frame; a stereo block computes runs of frames' gains first,
        then applies them to both channels. */
    void processBlock (const ChainBlock& block) noexcept;

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Speed start and end (Hz). */
    SweptControl speed{4.0f, 0.1f, 20.0f};
    /** Depth start and end (%). */
    SweptControl depth{50.0f, 0.0f, 100.0f};

private:
    // The gate's smoothed gain on one sample, inside the frame's road and forced inline into it: the output from the
    // input-gained sample.
    forcedinline float effect (const FrameSample& s, int channel) noexcept;
    // processSample's work, forced inline into processBlock's loop (defined and used in the .cpp only).
    forcedinline float processSampleInline (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                            int refreshLength) noexcept;
    // Advances the gate by one sample with the swept speed and depth.
    forcedinline void advanceGate (float speedHz, float depthPercent) noexcept;

    float sampleRate = 44100.0f;
    double rate = 44100.0;
    double sampleStep = 1.0 / 44100.0; // seconds per sample
    double period = 0.25;
    double offLevel = 0.5;
    double phase = 0.0;
    double target = 1.0;
    double coefficient = 0.0;
    AnchoredExponential smoothingExp;
    std::array<double, 2> smoothed{0.004, 0.004};
    RampedFrameGains gains;
};
