#pragma once

#include "dsp/DecibelRamp.h"
#include "frame/FrameRoads.h"
#include "frame/FxModuleFrame.h"
#include "modules/GateDetector.h"
#include "frame/RampedFrameGains.h"

/** Noise gate with hysteresis, hold and downward expansion; channel 1 takes channel 0's gain. */
class GateModule : public FrameRoads<GateModule, MixOffPass::unchanged>
{
public:
    /** Stores the rate, sets the detector's fixed shape and the start values, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Closes the gate at its floor gain and clears the detector. */
    void reset() noexcept;

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-60.0f, 24.0f};
    /** Opening level in dB. */
    SweptControl threshold{-30.0f, -80.0f, 0.0f};
    /** Attack in ms. */
    SweptControl attack{1.0f, 0.1f, 10000.0f};
    /** Release in ms. */
    SweptControl release{50.0f, 0.1f, 10000.0f};

private:
    friend FrameRoads;
    // Channels other than 0 and 1 pass through.
    bool passes (int channel) const noexcept { return channel < 0 || channel > 1; }
    // The detector (on channel 0) and the gate's gain on one sample: the output from the input-gained sample. The
    // gains' ramps and the threshold's step only on frames whose mix is on.
    forcedinline float effect (const FrameSample& s, int channel) noexcept;
    // Both channels of a frame: the detector once, on the left sample.
    forcedinline StereoSample stereoEffect (const StereoFrameSample& s) noexcept;
    // The detector's gain for the frame from channel 0's input-gained sample `h`; both channels take it.
    forcedinline void detect (const FrameValues& f, float h) noexcept;
    // Hands new swept values to the detector; an unchanged value costs no recomputation.
    forcedinline void updateDetector (float thresholdDb, float openLevel, float attackMs, float releaseMs) noexcept;

    float sampleRate = 44100.0f;
    GateDetector detector;
    float sharedGain = 1.0f;
    float lastThreshold = 1.0e9f;
    float lastAttack = 1.0e9f;
    float lastRelease = 1.0e9f;
    RampedFrameGains gains;
    DecibelRamp thresholdLevel;
};
