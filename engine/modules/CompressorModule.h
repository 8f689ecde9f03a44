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
    void updateControls (float thresholdDb, float ratioValue, float attackMs, float releaseMs) noexcept;

    float sampleRate = 44100.0f;
    int numChannels = 0;
    CompressorCore core;
    double currentGain = 1.0;
    float lastThreshold = 1.0e9f, lastRatio = 1.0e9f, lastAttack = 1.0e9f, lastRelease = 1.0e9f;
    RampedFrameGains gains;
};
