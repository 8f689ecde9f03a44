#pragma once

#include "ChainBlock.h"
#include "FxModuleFrame.h"
#include "RampedFrameGains.h"
#include "TapeMachine.h"

#include <array>

/** Tape wow and flutter: a short delay modulated by a 0.5 Hz wow and a 6 Hz flutter oscillator, coloured by a
    fixed tape-response core. Channels other than 0 and 1 pass; the output gain acts on the wet signal only. */
class TapesimModule
{
public:
    /** Stores the rate, sizes the delay lines, sets the cores to their neutral drive, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Empties the delay lines and cores and restarts both oscillators. */
    void reset() noexcept;
    /** One sample of one channel; channel 0 advances the oscillators. */
    float processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                         int refreshLength) noexcept;
    /** Runs the module over the block in place, frame by frame. */
    void processBlock (const ChainBlock& block) noexcept;

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Wow start and end (%). */
    SweptControl wow{25.0f, 0.0f, 100.0f};
    /** Flutter start and end (%). */
    SweptControl flutter{25.0f, 0.0f, 100.0f};

private:
    // Delay in samples of `channel` for the current oscillator phases.
    float delayFor (int channel, float wowPercent, float flutterPercent) const noexcept;

    float sampleRate = 44100.0f;
    std::array<juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>, 2> lines;
    std::array<TapeMachine, 2> machines;
    float lastAmount = -1.0f;
    float wowPhase = 0.0f;
    float flutterPhase = 0.0f;
    RampedFrameGains gains;
};
