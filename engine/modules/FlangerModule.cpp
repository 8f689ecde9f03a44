#include "modules/FlangerModule.h"

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// The DC blocker on the delayed sample `y` of one channel, or of both side by side: it keeps the feedback loop
// bounded, and its output is both what is heard and what is fed back.
template <typename T> forcedinline T blocked (T y, T& input, T& output) noexcept
{
    const T z = y - input + 0.995f * output;
    input = y;
    output = z;
    return z;
}
} // namespace

void FlangerModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    if (sampleRate > 0.0f)
        lines.allocate (spec.sampleRate, 0.01, 4096); // the longest delay: 10 ms
    reset();
}

void FlangerModule::reset() noexcept
{
    lines.clear();
    for (auto& c : channels)
    {
        c.blockerInput = c.blockerOutput = 0.0f;
        c.sine.reset();
    }
    channels[0].phase = 0.0f;
    channels[1].phase = juce::MathConstants<float>::pi;
    incrementRate = -1.0f;
    gains.reset();
}

forcedinline void FlangerModule::startFrame (float t) noexcept
{
    depthNow = depth.sweep (t);
    feedbackNow = feedback.sweep (t);
    const float rateHz = rate.sweep (t);
    if (rateHz != incrementRate)
    {
        incrementRate = rateHz;
        increment = juce::jlimit (0.01f, 50.0f, rateHz) * twoPi / sampleRate;
    }
}

forcedinline float FlangerModule::delayOf (Channel& c) noexcept
{
    const float s = c.sine.at (c.phase);
    c.phase += increment;
    if (c.phase >= twoPi)
        c.phase -= twoPi;
    // 5.05 ms, swung by up to 4.95 ms at depth 100.
    const float ms = juce::jlimit (0.1f, 10.0f, depthNow * 0.01f * 4.95f * s + 5.0499997f);
    return std::min (std::max (ms / 1000.0f * sampleRate, 1.0f), lines.longestDelay());
}

forcedinline float FlangerModule::effect (const FrameSample& s, int channel) noexcept
{
    if (sampleRate <= 0.0f || !lines.isReady())
        return s.throughGains();
    if (gains.startedFrame())
        startFrame (s.f.t);
    const int k = channel > 0 ? 1 : 0;
    auto& c = channels[static_cast<size_t> (k)];
    const float z = blocked (lines.read (k, delayOf (c)), c.blockerInput, c.blockerOutput);
    lines.write (k, feedbackNow * z + s.xi);
    lines.advance (k);
    return s.gainOnMix (s.xi + z);
}

float FlangerModule::processSampleInline (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                          int refreshLength) noexcept
{
    return gains.runOnMix<&FlangerModule::effect> (*this, channel, x,
                                                   {stutterPos, stutterLength, refreshPos, refreshLength});
}

float FlangerModule::processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                    int refreshLength) noexcept
{
    return processSampleInline (x, channel, stutterPos, stutterLength, refreshPos, refreshLength);
}

void FlangerModule::processStereoRun (const ChainBlock& block, int start, int count, const FrameValues* values) noexcept
{
    auto& [l, r] = channels;
    float delays[subBlock][2], feedbacks[subBlock];
    for (int k = 0; k < count; ++k)
        if (!values[k].mixOff())
        {
            startFrame (values[k].t);
            feedbacks[k] = feedbackNow;
            delays[k][0] = delayOf (l);
            delays[k][1] = delayOf (r);
        }

    FloatLanes blockerInput = FloatLanes::pair (l.blockerInput, r.blockerInput);
    FloatLanes blockerOutput = FloatLanes::pair (l.blockerOutput, r.blockerOutput);
    float* left = block.channels[0] + start;
    float* right = block.channels[1] + start;
    for (int k = 0; k < count; ++k)
    {
        const auto& f = values[k];
        if (f.mixOff())
        {
            f.throughGains (left[k], right[k]);
            continue;
        }
        const FloatLanes x = FloatLanes::pair (left[k] * f.gIn, right[k] * f.gIn);
        const FloatLanes y = FloatLanes::pair (lines.read (0, delays[k][0]), lines.read (1, delays[k][1]));
        const FloatLanes z = blocked (y, blockerInput, blockerOutput);
        lines.writePair (feedbacks[k] * z + x);
        lines.advancePair();
        f.gainOnMix (x, x + z).storePair (left[k], right[k]);
    }
    blockerInput.storePair (l.blockerInput, r.blockerInput);
    blockerOutput.storePair (l.blockerOutput, r.blockerOutput);
}

void FlangerModule::processBlock (const ChainBlock& block) noexcept
{
    const bool stereo = holdsStereoFrames (block) && !frame.follow.isInactive() && sampleRate > 0.0f &&
                        lines.isReady() && lines.inStep();
    if (!stereo)
    {
        processFramesOf<&FlangerModule::processSampleInline> (*this, block);
        return;
    }
    gains.forEachRun<subBlock, &FlangerModule::processStereoRun> (*this, block);
}
