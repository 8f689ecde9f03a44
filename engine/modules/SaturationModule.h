#pragma once

#include "dsp/BiquadSection.h"
#include "dsp/CachedDecibelGain.h"
#include "frame/ChainBlock.h"
#include "frame/FxModuleFrame.h"
#include "frame/RampedFrameGains.h"
#include "frame/StereoFrames.h"
#include "modules/SaturationShaper.h"

#include <array>

/** Asymmetric tube-style saturation: a warmth low shelf, the oversampled table shaper and a DC blocker, gain
    compensated by drive and warmth. Everything it returns, dry included, is late by latencySamples. */
class SaturationModule
{
public:
    /** Stores the rate, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Clears the shelves, the shaper, the DC blockers and the dry delay; designs the shelf for the start warmth. */
    void reset() noexcept;
    /** One sample of one channel; channels other than 0 and 1 pass through undelayed. */
    float processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                         int refreshLength) noexcept;
    /** Runs the module over the block in place, frame by frame. */
    void processBlock (const ChainBlock& block) noexcept;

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
    // False when the mix takes the fast path (the gains' ramps are left alone then); otherwise the frame's values
    // and the shaper's settings, with the shaper's drive and the shelves set for the frame.
    forcedinline bool frameAt (const FramePositions& at, FrameValues& values, ShaperSettings& settings) noexcept;
    // The channel's dry sample from latencySamples ago; `x` takes its place.
    forcedinline static float delayDry (ChannelState& state, float x) noexcept;
    // The DC blocker on the shaper's output, the compensation, and the mix with the delayed dry sample.
    forcedinline static float wetAndDry (ChannelState& state, float shaped, float dry, const FrameValues& values,
                                         const ShaperSettings& settings) noexcept;
    // processSample's body, inlined where processBlock runs a block sample by sample.
    forcedinline float processSampleInline (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                            int refreshLength) noexcept;
    // Both channels of a stereo block's frame, forced inline into processBlock's loop.
    forcedinline void stereoFrame (float& left, float& right, const FramePositions& at) noexcept;

    float sampleRate = 44100.0f;
    double shelfCos = std::cos (2.0 * juce::MathConstants<double>::pi * 450.0 / 44100.0);
    double shelfSin = std::sin (2.0 * juce::MathConstants<double>::pi * 450.0 / 44100.0);
    std::array<ChannelState, 2> channels{};
    float lastWarmth = -1.0f;
    SaturationShaper shaper;
    RampedFrameGains gains;
    CachedDecibelGain warmthTrim;
};
