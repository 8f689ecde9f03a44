#pragma once

#include "frame/FxModuleFrame.h"
#include "modules/PeakLimiter.h"

#include <vector>

/** Peak limiter over whole blocks with a 2 ms look-ahead; its dry path is delayed to stay aligned. */
class LimiterModule
{
public:
    /** Look-ahead in samples at `sampleRate`: 2 ms, at least 1 (44100 Hz is used for a rate of 0 or less). */
    static int lookAheadSamples (double sampleRate) noexcept;

    /** Stores the rate, sizes the look-ahead and dry delay lines, takes the start values, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears the core and the dry delay lines. */
    void reset() noexcept;

    /** Limits the first two channels of `buffer` in place, sweeping once for the whole block. */
    void processBlock (juce::AudioBuffer<float>& buffer, int stutterPos, int stutterLength, int refreshPos,
                       int refreshLength) noexcept;

    /** The look-ahead, which delays everything the module outputs. */
    int getLatencySamples() const noexcept { return latencySamples; }

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Ceiling in dB. */
    SweptControl threshold{-3.0f, -24.0f, 0.0f};
    /** Release in ms. */
    SweptControl release{10.0f, 1.0f, 100.0f};

private:
    // Hands the ceiling and release to the core; unchanged values cost nothing.
    void updateParameters (float thresholdDb, float releaseMs) noexcept;

    PeakLimiter core;
    float sampleRate = 44100.0f;
    int numChannels = 0;
    std::vector<float> dryLeft, dryRight;
    int dryIndex = 0;
    int latencySamples = 0;
    float lastThreshold = 1.0e9f;
    float lastRelease = 1.0e9f;
};
