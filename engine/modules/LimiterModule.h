#pragma once

#include "FxModuleFrame.h"

/** Look-ahead peak limiter, run once per block. */
class LimiterModule
{
public:
    /** Stores the sample rate and clears the running state. */
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;
    /** Clears the running state; the controls keep their values. */
    void reset() noexcept;
    /** Processes the first two channels of the block in place, sweeping once for the block. */
    void processBlock (juce::AudioBuffer<float>& buffer, int stutterPos, int stutterLength, int refreshPos,
                       int refreshLength) noexcept;
    /** Look-ahead in samples; the engine reports it as latency while the limiter is active. */
    int getLatencySamples() const noexcept { return latencySamples; }

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Threshold start and end (dB). */
    SweptControl threshold{-3.0f, -24.0f, 0.0f};
    /** Release start and end (ms). */
    SweptControl release{10.0f, 1.0f, 100.0f};

private:
    float sampleRate = 44100.0f;
    int latencySamples = 0;
};
