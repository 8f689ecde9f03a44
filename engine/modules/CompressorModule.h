#pragma once

#include "ChainBlock.h"
#include "CompressorCore.h"
#include "FxModuleFrame.h"
#include "RampedFrameGains.h"

/** Feed-forward compressor keyed by the left channel: the gain computed at a frame's left sample is applied to both
    channels, on a gently saturated copy of the signal that then loses DC and Nyquist. */
class CompressorModule
{
public:
    /** Stores the rate and channel count, designs the side-chain, maps the start controls, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Clears envelope and filters, gain back to 1; nothing happens before a rate above 0 was prepared. */
    void reset() noexcept;
    /** One sample of one channel; channel 0 runs the detector. */
    float processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                         int refreshLength) noexcept;
    /** Runs the module over the block in place, frame by frame. */
    void processBlock (const ChainBlock& block) noexcept;

    /** Computes the detector's level and gain with the exact library functions (for comparison). */
    void useExactMath (bool exact) noexcept { core.useExactMath (exact); }

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Threshold start and end (dB). */
    SweptControl threshold{-12.0f, -60.0f, 0.0f};
    /** Ratio start and end. */
    SweptControl ratio{4.0f, 1.0f, 20.0f};
    /** Attack start and end (ms). */
    SweptControl attack{1.0f, 0.1f, 100.0f};
    /** Release start and end (ms). */
    SweptControl release{100.0f, 1.0f, 1000.0f};

private:
    struct TimeCoefficients
    {
        double attack = 0.0, release = 0.0;
    };

    /** Attack and release exact at every timeStep-th sweep position and at the sweep's end, linear between where
        the line stays within lineTolerance of the mapping (relative to how far each coefficient is from 1). */
    static constexpr int timeStep = 16;
    static constexpr double lineTolerance = 1.0e-6;

    void setControlsAt (float t, int pos, int length) noexcept;
    TimeCoefficients timesAt (int pos, int length) const noexcept;
    static bool lineHolds (const TimeCoefficients& from, const TimeCoefficients& middle,
                           const TimeCoefficients& to) noexcept;
    forcedinline float wetFor (int channel, float s, const FrameSample& f) noexcept
    {
        const float wet = core.shape (channel, currentGain, s);
        return f.gOut * (s + juce::jlimit (0.0f, 100.0f, f.m) * 0.01f * (wet - s));
    }

    float sampleRate = 44100.0f;
    int numChannels = 0;
    CompressorCore core;
    double currentGain = 1.0;
    RampedFrameGains gains;
    // The two ends of the current stretch: positions and coefficients.
    int anchorPos[2] = {-1, -1};
    int anchorLength = -1;
    float anchorControls[4] = {};
    TimeCoefficients anchorTimes[2];
    bool interpolating = false;
};
