#pragma once

#include "frame/FrameRoads.h"
#include "frame/FxModuleFrame.h"
#include "frame/RampedFrameGains.h"

#include <array>

/** Feedback echo, one line per channel, its time snapped to the nearest note division of the tempo. The feedback
    path is low-passed at 7 kHz and saturated by tanh; with ping-pong the echoes bounce between the two lines. */
class DelayModule : public FrameRoads<DelayModule, MixOffPass::throughGains, float>
{
public:
    /** Stores the rate, sizes both lines for four seconds, derives the coefficients, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Empties the lines and filters; the delay starts at the unsnapped start time and glides to its target. */
    void reset() noexcept;

    /** The delay in samples that a time of `ms` glides to at `bpm`: snapped to the nearest note division from 20
        BPM up, and kept between the shortest and the longest delay the lines can read. Starts its search from the
        division it found last. */
    float targetDelaySamples (float ms, float bpm) noexcept;
    /** The delay the lines read at now, in samples. */
    float currentDelaySamples() const noexcept { return readDelay (static_cast<float> (smoothedDelay)); }
    /** The longest delay the lines are read at, in samples (four seconds less one sample). */
    float longestDelaySamples() const noexcept { return longestDelay; }

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Time start and end (ms). */
    SweptControl time{250.0f, 10.0f, 2000.0f};
    /** Feedback start and end. */
    SweptControl feedback{0.3f, 0.0f, 0.95f};
    /** Ping-pong on. */
    SwitchControl pingPong;
    /** Ping-pong starts on the other side. */
    SwitchControl pingPongDirection;

    /** Shortest delay in samples: a third-order Lagrange read ahead of the write needs a sample on either side. */
    static constexpr float shortestDelay = 2.0f;

private:
    friend FrameRoads;
    // Channels other than 0 and 1, and every sample before prepare, pass through.
    bool passes (int channel) const noexcept { return channel < 0 || channel > 1 || !prepared; }
    // A block's frames all take its tempo.
    static float extraAt (const ChainBlock& block, int) noexcept { return block.bpm; }
    // The echo of one sample at `bpm` (at least 1, as the engine keeps it): the output from the input-gained sample.
    // Channel 0 moves the delay on; channel 1 of the same frame uses it.
    forcedinline float effect (const FrameSample& s, int channel, float bpm) noexcept;
    using Line = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd>;

    // Limited to shortestDelay..longestDelay; NaN gives the shortest.
    float readDelay (float samples) const noexcept
    {
        return samples >= shortestDelay ? std::min (samples, longestDelay) : shortestDelay;
    }

    // Both channels of a frame at `bpm`; the lines' calls stay calls.
    StereoSample stereoEffect (const StereoFrameSample& s, float bpm) noexcept;
    // Moves the smoothed delay one sample on towards the snapped target of `ms` at `bpm`.
    void glideTowards (float ms, float bpm) noexcept;
    // What channel `channel` pushes into its line for its echo `e`, its input-gained sample `s` and feedback `fb`;
    // moves its low-pass (and, with ping-pong, its last echo) on.
    float feedbackInput (int channel, float e, float s, float fb) noexcept;

    float sampleRate = 44100.0f;
    bool prepared = false; // the lines hold no memory before prepare
    std::array<Line, 2> lines;
    std::array<float, 2> lastEcho{};
    std::array<float, 2> lowpass{};
    // In double: a float glide stalls where a step is below half a unit in the last place, which at 48 kHz leaves
    // a 2 s delay up to three samples short of its division, read at a fraction that dulls every echo.
    double smoothedDelay = shortestDelay;
    double smoothingCoefficient = 0.0;
    float lowpassCoefficient = 0.0f;
    float longestDelay = shortestDelay;
    int nearestRank = 0; // the division targetDelaySamples found last, by its place in order of length
    RampedFrameGains gains;
};
