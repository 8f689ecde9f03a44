/*
 * Gates each frame's gain between 1 and 1 - depth, stepping the gate phase in seconds, then
 * smooths the gain with a one-pole filter per channel. The per-sample path, effect, advances the
 * gate on channel 0 or a negative index. The stereo-run path advances the gate once per frame in
 * takeFrame, keeping both smoothed values equal, and finishRun applies the stored gains to both
 * channels four frames at a time.
 */
#include "modules/TremoloModule.h"

#include "frame/FrameRoadBodies.h"

#include "dsp/Lanes.h"

namespace
{
// The smoothing time is half the period, at most 250.001 ms: its exponent -2 pi / (time * rate) is
// -4 pi * max (speed, slowestSmoothingSpeed) / rate, with no division.
constexpr double slowestSmoothingSpeed = 1.0 / 0.500002;

// The gate's gain on input-gained samples, the output gain on the whole mix, for one frame or four.
template <typename T> forcedinline T gated (T xi, T outGain, T mix, T wet) noexcept
{
    return outputGainOnMix (xi, wet * xi, mix, outGain);
}

// x = gated (x * inGain, ...) for n samples, four at a time and then one at a time.
void applyGains (float* x, int n, const float* inGain, const float* outGain, const float* mix,
                 const float* wet) noexcept
{
    int k = 0;
    // For example, with n = 10 the vector loop handles frames 0 to 7 and the scalar loop handles
    // frames 8 and 9.
    for (; k + 4 <= n; k += 4)
    {
        const auto at = [k] (const float* p) { return FloatLanes::load (p + k); };
        gated (at (x) * at (inGain), at (outGain), at (mix), at (wet)).store (x + k);
    }
    for (; k < n; ++k)
        x[k] = gated (x[k] * inGain[k], outGain[k], mix[k], wet[k]);
}
} // namespace

void TremoloModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    // A rate that is not positive falls back to 44100, so sampleStep stays finite.
    rate = spec.sampleRate > 0.0 ? spec.sampleRate : 44100.0;
    sampleStep = 1.0 / rate;
    // For example, a start speed of 4 Hz gives a period of 0.25 s.
    period = 1.0 / juce::jlimit (0.05, 50.0, static_cast<double> (speed.start()));
    offLevel = 1.0 - juce::jlimit (0.0, 1.0, static_cast<double> (depth.start()) * 0.01);
    reset();
}

void TremoloModule::reset() noexcept
{
    target = 1.0;
    phase = 0.0;
    coefficient = 0.0;
    smoothingExp.reset();
    // Both values are equal, so takesStereoFrames holds again after a reset.
    smoothed = {0.004, 0.004};
    gains.reset();
}

void TremoloModule::advanceGate (float speedHz, float depthPercent) noexcept
{
    const double speedLimited = juce::jlimit (0.05, 50.0, static_cast<double> (speedHz));
    period = 1.0 / speedLimited;
    offLevel = 1.0 - juce::jlimit (0.0, 1.0, static_cast<double> (depthPercent) * 0.01);
    phase += sampleStep;
    // A sudden rise in speed can shorten the period below the phase by several periods, so a
    // single subtraction would not be enough.
    while (phase >= period)
        phase -= period;
    // For example, at 4 Hz (period 0.25 s) the off part is min(0.125, 0.1) = 0.1 s, so the gate is
    // on while the phase is below 0.15; at 20 Hz the off part is 0.025 s.
    target = phase < period - std::min (period * 0.5, 0.1) ? 1.0 : offLevel;
    coefficient = smoothingExp (-2.0 * juce::MathConstants<double>::twoPi * sampleStep *
                                std::max (speedLimited, slowestSmoothingSpeed));
}

forcedinline float TremoloModule::effect (const FrameSample& s, int channel) noexcept
{
    if (channel <= 0)
        advanceGate (speed.sweep (s.f.t), depth.sweep (s.f.t));

    const auto k = static_cast<size_t> (juce::jlimit (0, 1, channel));
    double g = (1.0 - coefficient) * target + coefficient * smoothed[k];
    // Values below the smallest normal double are flushed to 0, so the state never carries
    // subnormals.
    if (std::abs (g) < std::numeric_limits<double>::min())
        g = 0.0;
    smoothed[k] = g;
    return s.gainOnMix (static_cast<float> (g) * s.xi);
}

forcedinline void TremoloModule::takeFrame (Run& run, int k, int, const StereoFrameSample& s) noexcept
{
    run.inGain[k] = s.f.gIn;
    run.outGain[k] = s.f.gOut;
    // Mix-off frames leave the gate where it is: its phase and smoothing advance only on frames
    // whose mix is on.
    if (s.f.mixOff())
    {
        run.mix[k] = 0.0f;
        run.wet[k] = 1.0f;
        return;
    }
    advanceGate (speed.sweep (s.f.t), depth.sweep (s.f.t));
    double g = (1.0 - coefficient) * target + coefficient * smoothed[0];
    if (std::abs (g) < std::numeric_limits<double>::min())
        g = 0.0;
    // Writing both channels keeps them equal, so takesStereoFrames stays true.
    smoothed[0] = smoothed[1] = g;
    run.mix[k] = s.f.mixFraction();
    run.wet[k] = static_cast<float> (g);
}

forcedinline void TremoloModule::finishRun (Run& run, int start, int count, const ChainBlock& block) noexcept
{
    applyGains (block.channels[0] + start, count, run.inGain, run.outGain, run.mix, run.wet);
    applyGains (block.channels[1] + start, count, run.inGain, run.outGain, run.mix, run.wet);
}

template class FrameRoads<TremoloModule>;
