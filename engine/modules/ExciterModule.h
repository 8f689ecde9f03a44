#pragma once

#include "dsp/BiquadSection.h"
#include "dsp/CachedDecibelGain.h"
#include "modules/ExciterCircuit.h"
#include "frame/FrameValues.h"
#include "frame/FrameRoads.h"
#include "frame/FxModuleFrame.h"

#include <array>

/** Harmonic exciter: the top of the spectrum above a frequency is driven through a shaping circuit and blended
    back with the input. */
class ExciterModule : public FrameRoads<ExciterModule>
{
public:
    /** Stores the rate and channel count, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Clears the circuits and the amount smoothing, and designs the high-passes for the start frequency. */
    void reset() noexcept;

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Frequency start and end (Hz). */
    SweptControl frequency{5000.0f, 1000.0f, 20000.0f};
    /** Amount start and end (%). */
    SweptControl amount{50.0f, 0.0f, 100.0f};

private:
    friend FrameRoads;
    // Channels at or beyond the prepared count, or above 1, pass through.
    bool passes (int channel) const noexcept { return channel < 0 || channel >= numChannels || channel > 1; }
    // The circuit on one sample: the output from the input-gained sample.
    forcedinline float effect (const FrameSample& s, int channel) noexcept;
    // Both channels of a frame: what they share computed once, then the effect's steps for channel 0 and then 1.
    forcedinline StereoSample stereoEffect (const StereoFrameSample& s) noexcept;

    // The frame's values by the exciter's own rule: pairs as close as 0.000001 apart still sweep, and the gains are
    // the decibel rule's, cached (the sweep position is not used).
    class Gains
    {
    public:
        FrameValues valuesAt (const FxModuleFrame& controls, int channel, const FramePositions& at) noexcept;

    private:
        CachedDecibelGain inputGain;
        CachedDecibelGain outputGain;
    };
    struct Channel
    {
        ExciterCircuit circuit;
        BiquadSection highPass;
        float designedFrequency = -1.0f;
    };

    // Redesigns (or takes from the other channel) the channel's high-pass when the frequency has moved.
    void followFrequency (Channel& state, const Channel& other, float hz) noexcept;
    // The channel's result for the input-gained sample xi, once the frame's amount and frequency are set, with the mix
    // as a fraction (0..1) and the output gain.
    float excite (Channel& state, const Channel& other, float xi, float mix, float gOut) noexcept;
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
    Gains gains;
};
