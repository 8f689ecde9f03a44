#pragma once

#include "frame/FrameRoads.h"
#include "frame/FxModuleFrame.h"
#include "frame/RampedFrameGains.h"
#include "modules/ReverbNetwork.h"

#include <array>
#include <vector>

/** A start/end pair of the reverb's network shape; a change of more than 0.001 asks for a rebuild. */
class ReverbShapeControl
{
public:
    /** Both ends start at `initial`, are clamped to `lo`..`hi` and raise `recomputeFlag` when they move. */
    ReverbShapeControl (float initial, float lo, float hi, std::atomic<bool>& recomputeFlag) noexcept
        : values (initial, lo, hi), needsRecompute (recomputeFlag)
    {
    }

    /** Stores the start value when it moved by more than 0.001. */
    void setStart (float value) noexcept { store (value, false); }
    /** Stores the end value when it moved by more than 0.001. */
    void setEnd (float value) noexcept { store (value, true); }
    /** The start value. */
    float start() const noexcept { return values.start(); }
    /** The end value. */
    float end() const noexcept { return values.end(); }
    /** The value at progress t. */
    float sweep (float t) const noexcept { return values.sweep (t); }

private:
    void store (float value, bool isEnd) noexcept;

    SweptControl values;
    std::atomic<bool>& needsRecompute;
};

/** A delay line with linear interpolation, sized in prepare. */
class PreDelayLine
{
public:
    /** Holds `length` values, all 0. */
    void setSize (int length) { values.assign ((size_t)std::max (length, 0), 0.0f); }
    /** Zeroes the values and the write index. */
    void clear() noexcept;
    /** Writes `x` and reads `delay` samples back (0 returns `x`); a line shorter than 2 passes `x` through. */
    float process (float x, float delay) noexcept;

private:
    std::vector<float> values;
    int writeIndex = 0;
};

/** Reverb: a pre-delayed copy of the input through a stereo reverberator at half the sample rate. Tail, pre-delay
    and diffusion use their start values, glided over 100-150 ms; only mix and gains sweep. */
class ReverbModule : public FrameRoads<ReverbModule>
{
public:
    /** Stores the rate, sizes the network and the pre-delay lines, takes the shape controls, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Clears network and pre-delay lines; the glides jump to their targets. */
    void reset() noexcept;

    /** Set (from any thread) when tail, pre-delay or diffusion changed; the audio thread takes the new values at its
        next sample. */
    std::atomic<bool> needsRecompute{true};
    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Tail start and end (s). */
    ReverbShapeControl tail{2.0f, 0.1f, 10.0f, needsRecompute};
    /** Pre-delay start and end (share of 250 ms). */
    ReverbShapeControl preDelay{0.0f, 0.0f, 100.0f, needsRecompute};
    /** Diffusion start and end (%). */
    ReverbShapeControl diffusion{70.0f, 0.0f, 100.0f, needsRecompute};

private:
    friend FrameRoads;
    using Glide = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    void recompute() noexcept;
    // Takes the new tail, pre-delay and diffusion targets when a setter asked for it.
    void takeNewShape() noexcept;
    float wetSample (float s, int channel) noexcept;
    // Every sample passes through until the network is prepared.
    bool passes (int) const noexcept { return !network.isPrepared(); }
    // The network on one sample: the output from the input-gained sample. Channel 0 runs the network for the frame,
    // channel 1 picks up its right output and hands its own input to the next frame.
    forcedinline float effect (const FrameSample& s, int channel) noexcept;
    // Both channels of a frame.
    forcedinline StereoSample stereoEffect (const StereoFrameSample& s) noexcept;

    float sampleRate = 44100.0f;
    float tailTarget = 0.2f, diffusionTarget = 0.7f, preDelayMsTarget = 0.0f;
    ReverbNetwork network;
    float rightWet = 0.0f, rightInput = 0.0f;
    std::array<PreDelayLine, 2> preDelayLines;
    float preDelaySamples = 0.0f;
    Glide tailGlide, diffusionGlide, preDelayGlide;
    float lastTail = -1.0f, lastDiffusion = -1.0f;
    RampedFrameGains gains;
};
