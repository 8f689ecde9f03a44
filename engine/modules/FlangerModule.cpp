#include "FlangerModule.h"

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;
} // namespace

void FlangerModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    if (sampleRate > 0.0f)
        for (auto& c : channels)
            c.line.allocate (spec.sampleRate, 0.01, 4096); // the longest delay: 10 ms
    reset();
}

void FlangerModule::reset() noexcept
{
    for (auto& c : channels)
    {
        c.line.clear();
        c.blockerInput = c.blockerOutput = 0.0f;
        c.sine.reset();
    }
    channels[0].phase = 0.0f;
    channels[1].phase = juce::MathConstants<float>::pi;
    incrementRate = -1.0f;
    gains.reset();
}

float FlangerModule::wetSample (Channel& c, float xi, float depthPercent, float rateHz, float feedbackAmount) noexcept
{
    c.sine.moveTo (c.phase);
    const auto s = static_cast<float> (c.sine.sine());
    if (rateHz != incrementRate)
    {
        incrementRate = rateHz;
        increment = juce::jlimit (0.01f, 50.0f, rateHz) * twoPi / sampleRate;
    }
    c.phase += increment;
    if (c.phase >= twoPi)
        c.phase -= twoPi;

    // 5.05 ms, swung by up to 4.95 ms at depth 100.
    const float ms = juce::jlimit (0.1f, 10.0f, depthPercent * 0.01f * 4.95f * s + 5.0499997f);
    const float y = c.line.read (juce::jlimit (1.0f, c.line.longestDelay(), ms / 1000.0f * sampleRate));

    // The DC blocker keeps the feedback loop bounded; its output is both what is heard and what is fed back.
    const float z = y - c.blockerInput + 0.995f * c.blockerOutput;
    c.blockerInput = y;
    c.blockerOutput = z;

    c.line.write (feedbackAmount * z + xi);
    c.line.advance();
    return xi + z;
}

float FlangerModule::processSampleInline (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                          int refreshLength) noexcept
{
    if (frame.follow.isInactive())
        return x;
    const auto [t, xi, m, gOut] = gains.at (frame, x, channel, stutterPos, stutterLength, refreshPos, refreshLength);
    if (std::abs (m) < 0.001f || sampleRate <= 0.0f || !channels[0].line.isReady())
        return xi * gOut;
    if (gains.startedFrame())
    {
        depthNow = depth.sweep (t);
        rateNow = rate.sweep (t);
        feedbackNow = feedback.sweep (t);
    }
    const float wet = wetSample (channels[channel > 0 ? 1u : 0u], xi, depthNow, rateNow, feedbackNow);
    return gOut * (xi + (m / 100.0f) * (wet - xi));
}

float FlangerModule::processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                    int refreshLength) noexcept
{
    return processSampleInline (x, channel, stutterPos, stutterLength, refreshPos, refreshLength);
}

void FlangerModule::processBlock (const ChainBlock& block) noexcept
{
    processFramesOf<&FlangerModule::processSampleInline> (*this, block);
}
