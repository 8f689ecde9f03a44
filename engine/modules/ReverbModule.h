#pragma once

#include "ChainBlock.h"
#include "FxModuleFrame.h"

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

/** Reverb. */
class ReverbModule
{
public:
    /** Stores the sample rate and clears the running state. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Clears the running state; the controls keep their values. */
    void reset() noexcept;
    /** Processes one sample (passed through unchanged until the effect is built). */
    float processSample (float x, int /*channel*/, int /*stutterPos*/, int /*stutterLength*/, int /*refreshPos*/,
                         int /*refreshLength*/) noexcept
    {
        return x;
    }
    /** Processes the block in place (passed through unchanged until the effect is built). */
    void processBlock (const ChainBlock& /*block*/) noexcept {}

    /** Set when tail, pre-delay or diffusion changed; the network is rebuilt from them. */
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
    float sampleRate = 44100.0f;
};
