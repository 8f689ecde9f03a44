#pragma once

#include "dsp/BiquadSection.h"
#include "dsp/CachedDecibelGain.h"
#include "frame/ChainBlock.h"
#include "modules/ExciterCircuit.h"
#include "frame/FrameValues.h"
#include "frame/FxModuleFrame.h"
#include "frame/StereoFrames.h"

#include <array>

/** Harmonic exciter: the top of the spectrum above a frequency is driven through a shaping circuit and blended
    back with the input. */
class ExciterModule
{
public:
    /** Stores the rate and channel count, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Clears the circuits and the amount smoothing, and designs the high-passes for the start frequency. */
    void reset() noexcept;
    /** One sample of one channel; channels at or beyond the prepared count (or above 1) pass through. */
    float processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                         int refreshLength) noexcept;
    /** Runs the module over the block in place, frame by frame. */
    void processBlock (const ChainBlock& block) noexcept;

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Frequency start and end (Hz). */
    SweptControl frequency{5000.0f, 1000.0f, 20000.0f};
    /** Amount start and end (%). */
    SweptControl amount{50.0f, 0.0f, 100.0f};

private:
    // The circuit on one sample, inside the frame's road and forced inline into it: the output from the input-gained
    // sample.
    forcedinline float effect (const FrameSample& s, int channel) noexcept;
    struct Channel
    {
        ExciterCircuit circuit;
        BiquadSection highPass;
        float designedFrequency = -1.0f;
    };

    // The frame's values at progress t by the exciter's own rule: pairs as close as 0.000001 apart still sweep, and
    // the gains are the decibel rule's, cached (the sweep position is not used).
    FrameValues valuesAt (float t) noexcept;
    // Redesigns (or takes from the other channel) the channel's high-pass when the frequency has moved.
    void followFrequency (Channel& state, const Channel& other, float hz) noexcept;
    // The channel's result for the input-gained sample xi, once the frame's amount and frequency are set.
    float excite (Channel& state, const Channel& other, float xi, const FrameValues& f) noexcept;
    // processSample's body, forced inline into processBlock's loop.
    float processFrameSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                              int refreshLength) noexcept;
    // Both channels of a stereo block's frame, forced inline into processBlock's loop.
    forcedinline void stereoFrame (float& left, float& right, const FramePositions& at) noexcept;
    // The amount (0..100 %) as the circuit's target, 0..0.952.
    static double amountTarget (float percent) noexcept;
    // Moves the amount smoothing one step toward `target`, with the drive and compensation it gives.
    void smoothAmount (double target) noexcept;
    // The high-pass cut-off for a swept frequency: 1..20 kHz, below 0.49 of the rate.
    float highPassFrequency (float hz) const noexcept;
    void designHighPass (Channel& channel, float hz) noexcept;

    float sampleRate = 44100.0f;
    int numChannels = 0;
    double smoothedAmount = 0.0;
    double smoothing = 0.0; // one-pole coefficient of the 5 ms amount smoothing
    double drive = 1.0;
    double compensation = 1.0;
    double driveAmount = 0.0; // the smoothed amount drive and compensation were computed for
    std::array<Channel, 2> channels;
    CachedDecibelGain inputGain;
    CachedDecibelGain outputGain;
};
