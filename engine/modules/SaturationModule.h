#pragma once

#include "dsp/BiquadSection.h"
#include "dsp/CachedDecibelGain.h"
#include "frame/FrameRoads.h"
#include "frame/FxModuleFrame.h"
#include "frame/RampedFrameGains.h"
#include "modules/SaturationShaper.h"

#include <array>

/** Asymmetric tube-style saturation: a warmth low shelf, the oversampled table shaper and a DC blocker, gain
    compensated by drive and warmth. Everything it returns, dry included, is late by latencySamples. */
class SaturationModule : public FrameRoads<SaturationModule, MixOffPass::unchanged>
{
public:
    /** Stores the rate, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Clears the shelves, the shaper, the DC blockers and the dry delay; designs the shelf for the start warmth. */
    void reset() noexcept;

    /** Redesigns both warmth shelves when the warmth has moved by 0.001 or more. */
    void updateWarmth (float warmthValue) noexcept;

    /** Samples by which the module delays its output (the shaper's filters), whether wet or dry. */
    static constexpr int latencySamples = SaturationShaper::latencySamples;

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Drive start and end (%). */
    SweptControl drive{0.0f, 0.0f, 100.0f};
    /** Warmth start and end (%). */
    SweptControl warmth{50.0f, 0.0f, 100.0f};

private:
    friend FrameRoads;
    struct ChannelState
    {
        BiquadSection shelf;
        float dcBlocker = 0.0f;
        std::array<float, latencySamples> dry{};
        int dryIndex = 0;
    };

    // What the shaper takes for a frame besides the frame's values: the drive scale, and the wet gain (the drive's
    // compensation and the warmth's trim).
    struct ShaperSettings
    {
        float scale = 1.0f, wetGain = 1.0f;
    };

    // The shelf's frequency is fixed, so its cosine and sine change only with the rate.
    void setShelfFrequency() noexcept;
    // Channels other than 0 and 1 pass through undelayed.
    bool passes (int channel) const noexcept { return channel < 0 || channel > 1; }
    // The channel's dry sample from latencySamples ago, mix or no mix; `x` takes its place.
    forcedinline float dry (float x, int channel) noexcept;
    // The shaper's settings for a frame whose mix is on, with the shaper's drive and the shelves set for it.
    forcedinline ShaperSettings settingsAt (const FrameValues& values) noexcept;
    // The DC blocker on the shaper's output, the compensation, and the mix with the delayed dry sample.
    forcedinline static float wetAndDry (ChannelState& state, float shaped, float dry, const FrameValues& values,
                                         const ShaperSettings& settings) noexcept;
    // The shelf, the shaper and the DC blocker on one sample, mixed with the delayed dry sample s.x. The gains'
    // ramps step only on frames whose mix is on.
    forcedinline float effect (const FrameSample& s, int channel) noexcept;
    // Both channels of a frame, the two shapers side by side.
    forcedinline StereoSample stereoEffect (const StereoFrameSample& s) noexcept;

    float sampleRate = 44100.0f;
    double shelfCos = std::cos (2.0 * juce::MathConstants<double>::pi * 450.0 / 44100.0);
    double shelfSin = std::sin (2.0 * juce::MathConstants<double>::pi * 450.0 / 44100.0);
    std::array<ChannelState, 2> channels{};
    float lastWarmth = -1.0f;
    SaturationShaper shaper;
    RampedFrameGains gains;
    CachedDecibelGain warmthTrim;
};
