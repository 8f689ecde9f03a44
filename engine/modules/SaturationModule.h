#pragma once

#include "dsp/BiquadSection.h"
#include "dsp/CachedDecibelGain.h"
#include "frame/ChainBlock.h"
#include "dsp/DecibelRamp.h"
#include "frame/FxModuleFrame.h"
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

    // What both channels of a frame share: the mix and, unless the mix takes the fast path, the gains and the
    // drive scale (the shaper's drive and the shelves are set for the frame as well).
    struct FrameValues
    {
        float mix = 0.0f, inputGain = 1.0f, outputGain = 1.0f, scale = 1.0f, wetGain = 1.0f;
    };

    // The shelf's frequency is fixed, so its cosine and sine change only with the rate.
    void setShelfFrequency() noexcept;
    // False when the mix takes the fast path (only `mix` is set then).
    forcedinline bool frameValuesAt (int stutterPos, int stutterLength, int refreshPos, int refreshLength,
                                     FrameValues& values) noexcept;
    // The channel's dry sample from latencySamples ago; `x` takes its place.
    forcedinline static float delayDry (ChannelState& state, float x) noexcept;
    // The DC blocker on the shaper's output, the compensation, and the mix with the delayed dry sample.
    forcedinline static float wetAndDry (ChannelState& state, float shaped, float dry,
                                         const FrameValues& values) noexcept;
    // processSample's body, inlined where processBlock runs a block sample by sample.
    forcedinline float processSampleInline (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                            int refreshLength) noexcept;

    float sampleRate = 44100.0f;
    double shelfCos = std::cos (2.0 * juce::MathConstants<double>::pi * 450.0 / 44100.0);
    double shelfSin = std::sin (2.0 * juce::MathConstants<double>::pi * 450.0 / 44100.0);
    std::array<ChannelState, 2> channels{};
    float lastWarmth = -1.0f;
    SaturationShaper shaper;
    DecibelRamp inputGain;
    DecibelRamp outputGain;
    CachedDecibelGain warmthTrim;
};
