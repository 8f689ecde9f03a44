#pragma once

#include "modules/CompressorCore.h"
#include "frame/FrameRoads.h"
#include "frame/FxModuleFrame.h"
#include "frame/RampedFrameGains.h"

#include <limits>

/** Feed-forward compressor keyed by the left channel: the gain computed at a frame's left sample is applied to both
    channels, on a gently saturated copy of the signal that then loses DC and Nyquist. */
class CompressorModule : public FrameRoads<CompressorModule>
{
public:
    /** Stores the rate and channel count, designs the side-chain, maps the start controls, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Clears envelope and filters, gain back to 1; nothing happens before a rate above 0 was prepared. */
    void reset() noexcept;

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
    friend FrameRoads;
    // Nothing happens before a rate above 0 was prepared: every sample passes through.
    bool passes (int) const noexcept { return sampleRate <= 0.0f; }
    // The detector (on channel 0) and the gain stage on one sample: the output from the input-gained sample. With the
    // mix off the effect, and with it the envelope, is skipped: the envelope holds.
    forcedinline float effect (const FrameSample& s, int channel) noexcept;
    struct TimeCoefficients
    {
        double attack = 0.0, release = 0.0;
    };

    /** Attack and release exact at every timeStep-th sweep position and at the sweep's end, and between them on
        the parabola through both ends and the middle, where it stays within curveTolerance of the mapping at a
        quarter of the stretch (relative to how far each coefficient is from 1). */
    static constexpr int timeStep = 32;
    static constexpr double curveTolerance = 1.0e-6;

    /** Hands the core its controls at progress t; inside the current stretch only the parabola is followed. */
    forcedinline void setControlsAt (float t, int pos, int length) noexcept
    {
        if (interpolating && length == anchorLength && pos >= anchorPos[0] && pos < anchorPos[1] && sameTimeControls())
        {
            followCurveAt (pos);
            setLevelControlsAt (t);
            return;
        }
        startStretchAt (t, pos, length);
    }
    forcedinline void followCurveAt (int pos) noexcept
    {
        const double w = static_cast<double> (pos - anchorPos[0]) * anchorStep;
        const auto& a = anchorTimes[0];
        core.setTimeCoefficients (a.attack + w * (curve[0].attack + w * curve[1].attack),
                                  a.release + w * (curve[0].release + w * curve[1].release));
    }
    void startStretchAt (float t, int pos, int length) noexcept;
    bool sameTimeControls() const noexcept
    {
        return attack.start() == anchorControls[0] && attack.end() == anchorControls[1] &&
               release.start() == anchorControls[2] && release.end() == anchorControls[3];
    }
    // Threshold and ratio change the gain computer only when their swept values move.
    forcedinline void setLevelControlsAt (float t) noexcept
    {
        const float thresholdDb = threshold.sweep (t);
        const float ratioValue = ratio.sweep (t);
        if (thresholdDb != lastLevelControls[0] || ratioValue != lastLevelControls[1])
        {
            lastLevelControls[0] = thresholdDb;
            lastLevelControls[1] = ratioValue;
            core.setLevelControls (thresholdDb, ratioValue);
        }
    }
    TimeCoefficients timesAt (int pos, int length) const noexcept;
    bool curveFits (int from, int to, int length) noexcept;
    // A frame whose detector has run, waiting for its gain and output stage.
    struct PendingFrame
    {
        int index;
        float s0, s1; // the input-gained samples
        float gOut;
        float mix;   // 0..1
        double gain; // the gain the frame's envelope gives
    };
    // The frames of a run of whole frames (mono or stereo) whose mix is on: each frame's controls, then the
    // recursions (side-chain, envelope) frame by frame, their state in registers, then the level, gain computer and
    // gain, where no frame waits for another, then the output stage. Frame by frame the chain from the input to the
    // output is one long wait for the processor; split, the independent frames overlap.
    struct Run : FrameRun<64, true>
    {
        PendingFrame pending[capacity];
        CompressorCore::GainCurve curves[capacity];
        float keys[capacity];
        double attacks[capacity], releases[capacity], envelopes[capacity];
    };
    forcedinline void takeFrame (Run& run, int k, int i, const StereoFrameSample& s) noexcept;
    forcedinline void finishRun (Run& run, int start, int count, const ChainBlock& block) noexcept;

    float sampleRate = 44100.0f;
    int numChannels = 0;
    CompressorCore core;
    double currentGain = 1.0;
    RampedFrameGains gains;
    // The two ends of the current stretch (positions and coefficients) and the parabola's terms in w and w^2,
    // w running 0..1 over the stretch.
    int anchorPos[2] = {-1, -1};
    int anchorLength = -1;
    float anchorControls[4] = {};
    TimeCoefficients anchorTimes[2];
    TimeCoefficients curve[2];
    double anchorStep = 0.0; // 1 / the stretch's length
    bool interpolating = false;
    float lastLevelControls[2] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
};
