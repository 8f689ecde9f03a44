/*
 * Runs a feedback flanger whose delay each channel reads through its own phase-driven sine.
 * prepare sizes the delay lines and then resets. Per sample, the first call of a frame takes the
 * swept depth, rate and feedback. delayOf turns the channel's phase into a delay in samples, and
 * the blocked delayed sample is fed back into the line and added to the input. In the stereo path,
 * takeFrame gathers each frame's controls and both delays first. finishRun then runs the signal
 * for left and right as lanes, writing the blocker state back so the per-sample path continues
 * from it.
 */
#include "modules/FlangerModule.h"

#include "frame/FrameRoadBodies.h"

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// The DC blocker on the delayed sample `y` of one channel, or of both side by side: it keeps the feedback loop
// bounded, and its output is both what is heard and what is fed back.
template <typename T> forcedinline T blocked (T y, T& input, T& output) noexcept
{
    // The blocker's output is the input difference plus 0.995 of its last output, a pole at 0.995
    // that removes DC while passing audio.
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
    // The right channel starts half a cycle behind the left.
    channels[1].phase = juce::MathConstants<float>::pi;
    // No swept rate equals -1, so the first frame always recomputes the increment.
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
        // For example, 1 Hz at 44.1 kHz gives 2 pi / 44100, about 1.42e-4 radians per sample.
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
    // Any channel index above 0 uses channel 1's state.
    const int k = channel > 0 ? 1 : 0;
    auto& c = channels[static_cast<size_t> (k)];
    const float z = blocked (lines.read (k, delayOf (c)), c.blockerInput, c.blockerOutput);
    lines.write (k, feedbackNow * z + s.xi);
    lines.advance (k);
    return s.gainOnMix (s.xi + z);
}

forcedinline void FlangerModule::takeFrame (Run& run, int k, int i, const StereoFrameSample& s) noexcept
{
    startFrame (s.f.t);
    run.feedbacks[k] = feedbackNow;
    run.delays[k][0] = delayOf (channels[0]);
    run.delays[k][1] = delayOf (channels[1]);
    run.frame[k] = i;
    run.inputs[2 * k] = s.xi.left;
    run.inputs[2 * k + 1] = s.xi.right;
    run.mix[k] = s.f.mixFraction();
    run.gain[k] = s.f.gOut;
}

forcedinline void FlangerModule::finishRun (Run& run, int, int count, const ChainBlock& block) noexcept
{
    // Each channel's blocker state is loaded into lanes so both channels filter in one step, then
    // stored back after the run.
    auto& [l, r] = channels;
    FloatLanes blockerInput = FloatLanes::pair (l.blockerInput, r.blockerInput);
    FloatLanes blockerOutput = FloatLanes::pair (l.blockerOutput, r.blockerOutput);
    float* const left = block.channels[0];
    float* const right = block.channels[1];
    for (int k = 0; k < count; ++k)
    {
        const FloatLanes x = FloatLanes::loadPair (run.inputs + 2 * k);
        const FloatLanes y = FloatLanes::pair (lines.read (0, run.delays[k][0]), lines.read (1, run.delays[k][1]));
        const FloatLanes z = blocked (y, blockerInput, blockerOutput);
        lines.writePair (run.feedbacks[k] * z + x);
        lines.advancePair();
        outputGainOnMix (x, x + z, FloatLanes (run.mix[k]), FloatLanes (run.gain[k]))
            .storePair (left[run.frame[k]], right[run.frame[k]]);
    }
    blockerInput.storePair (l.blockerInput, r.blockerInput);
    blockerOutput.storePair (l.blockerOutput, r.blockerOutput);
}

template class FrameRoads<FlangerModule>;
