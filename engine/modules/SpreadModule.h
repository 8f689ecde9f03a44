#pragma once

#include "frame/FrameRoads.h"
#include "frame/FxModuleFrame.h"
#include "frame/RampedFrameGains.h"

#include <array>
#include <vector>

/** Mid/side widener: raises the side by up to 6 dB (width 0..100 %), keeps the side's low end (below about
    120 Hz) out, and above 50 % width delays the right channel by up to 12 ms before the split. Both outputs of a
    frame come from that frame's two inputs. */
class SpreadModule : public FrameRoads<SpreadModule, MixOffPass::none>
{
public:
    /** Stores the rate, sizes the right channel's delay line (40 ms), then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Clears the filter and the line; the width smoother jumps to the start width. */
    void reset() noexcept;

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Width start and end (%). */
    SweptControl width{100.0f, 0.0f, 100.0f};

private:
    friend FrameRoads;
    // Left and right outputs of the frame whose input-gained samples are `left` and `right`; moves the width
    // smoother, the side filter and the line on by one frame.
    std::array<float, 2> widen (float left, float right, float t) noexcept;
    // One sample of one channel, for callers that hand the channels over one at a time: channel 0 computes the frame
    // with the right input that channel 1 last gave (one frame late), channel 1 returns its result.
    forcedinline float effect (const FrameSample& s, int channel) noexcept;
    // Both channels of a stereo block's frame, from that frame's two inputs.
    forcedinline StereoSample stereoEffect (const StereoFrameSample& s) noexcept;

    float sampleRate = 44100.0f;
    double sampleRate64 = 44100.0;
    float sideCoefficient = 0.0f;
    float side1 = 0.0f;
    float side2 = 0.0f;
    std::vector<float> line = std::vector<float> (1, 0.0f);
    int writeIndex = 0;
    int lineLength = 1;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothedWidth;
    std::array<float, 2> lastInput{};
    std::array<float, 2> output{};
    RampedFrameGains gains;
};
