#pragma once

#include "dsp/AnchoredExponential.h"
#include "frame/FrameRoads.h"
#include "frame/FxModuleFrame.h"
#include "frame/RampedFrameGains.h"

#include <array>

/** Amplitude chopper: a rectangular on/off gate at the tremolo speed whose "off" part lasts half a period (at most
    100 ms) at a level of 1 - depth, smoothed by a one-pole whose time scales with the period. */
class TremoloModule : public FrameRoads<TremoloModule>
{
public:
    /** Stores the rate, the start period and off level, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Restarts the gate at its "on" target with the smoothed gains near 0, so the wet part fades in. */
    void reset() noexcept;

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Speed start and end (Hz). */
    SweptControl speed{4.0f, 0.1f, 20.0f};
    /** Depth start and end (%). */
    SweptControl depth{50.0f, 0.0f, 100.0f};

private:
    friend FrameRoads;
    // The gate's smoothed gain on one sample: the output from the input-gained sample. Channel 0 (or a negative
    // index) advances the gate.
    forcedinline float effect (const FrameSample& s, int channel) noexcept;
    // A stereo block's runs of frames: the gate runs serially, frame by frame; the gains it gives are then applied
    // to both channels, several frames at once. A frame whose mix is off takes mix 0 and a wet gain of 1, which give
    // gOut * xi exactly, so the kernel takes every frame of the run in place.
    struct Run : FrameRun<64, false, true>
    {
        float inGain[capacity], outGain[capacity], mix[capacity], wet[capacity];
    };
    forcedinline void takeFrame (Run& run, int k, int i, const StereoFrameSample& s) noexcept;
    forcedinline void finishRun (Run& run, int start, int count, const ChainBlock& block) noexcept;
    // Both channels of each frame run together while their smoothed gains agree (as ever after a reset).
    bool takesStereoFrames() const noexcept { return smoothed[0] == smoothed[1]; }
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
