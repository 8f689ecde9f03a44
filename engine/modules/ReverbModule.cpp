/*
 * Feeds a stereo signal through fractional pre-delay lines into a stereo reverb network, with
 * tail, diffusion and pre-delay gliding toward targets that are recomputed whenever a shape
 * control changes. Shape setters only store the value and raise an atomic flag; the audio path
 * clears the flag and recomputes the targets between samples. Channel 0 advances the glides and
 * runs the network once per frame, taking the right input stored by channel 1 on the previous
 * frame and storing the right wet output that channel 1 returns. prepare sizes the lines and
 * glides before processing.
 */
#include "modules/ReverbModule.h"

#include "frame/FrameRoadBodies.h"

void ReverbShapeControl::store (float value, bool isEnd) noexcept
{
    const float limited = values.limit (value);
    // NaN and changes of 0.001 or less are dropped, so small jitter never raises the flag.
    if (std::isnan (limited) || std::abs (limited - (isEnd ? values.end() : values.start())) <= 0.001f)
        return;
    if (isEnd)
        values.setEnd (limited);
    else
        values.setStart (limited);
    // This release pairs with the acquire exchange in takeNewShape, so recompute sees the stored
    // value.
    needsRecompute.store (true, std::memory_order_release);
}

void PreDelayLine::clear() noexcept
{
    std::fill (values.begin(), values.end(), 0.0f);
    writeIndex = 0;
}

forcedinline float PreDelayLine::process (float x, float delay) noexcept
{
    const int n = static_cast<int> (values.size());
    if (n < 2)
        return x;
    values[(size_t)writeIndex] = x;
    // Whole and fractional parts apart, so the fraction keeps its precision at any index.
    const float d = juce::jlimit (0.0f, static_cast<float> (n - 2), delay);
    // d is at least 0, so truncation is its floor.
    const int whole = static_cast<int> (d);
    const float fraction = d - static_cast<float> (whole);
    // With n 10, write index 2 and delay 3.25: newer is slot 9, older slot 8, and the result is
    // 0.75 of the newer plus 0.25 of the older.
    int newer = writeIndex - whole;
    if (newer < 0)
        newer += n;
    // The limit n - 2 keeps older at most n - 1 samples back, so it never wraps onto the sample
    // just written.
    const int older = newer == 0 ? n - 1 : newer - 1;
    const float y = values[(size_t)newer] + (values[(size_t)older] - values[(size_t)newer]) * fraction;
    writeIndex = writeIndex + 1 == n ? 0 : writeIndex + 1;
    return y;
}

void ReverbModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    network.prepare (spec.sampleRate);
    for (auto& line : preDelayLines)
        line.setSize (8 + static_cast<int> (0.26 * spec.sampleRate));
    const double rate = std::max (spec.sampleRate, 0.0);
    // Glides of 100 ms for tail and diffusion and 150 ms for pre-delay; a negative rate is taken
    // as 0.
    tailGlide.reset (static_cast<int> (std::floor (rate * 0.1)));
    diffusionGlide.reset (static_cast<int> (std::floor (rate * 0.1)));
    preDelayGlide.reset (static_cast<int> (std::floor (rate * 0.15)));
    // The flag is cleared because recompute below already takes the current shape values.
    needsRecompute.store (false);
    recompute();
    reset();
}

void ReverbModule::recompute() noexcept
{
    // Tail 0..10 maps to 0.01..1, diffusion percent to 0..1, and pre-delay times 2.5 to ms up to
    // 250; pre-delay 40 gives 100 ms.
    tailTarget = juce::jlimit (0.01f, 1.0f, tail.start() / 10.0f);
    diffusionTarget = juce::jlimit (0.0f, 1.0f, diffusion.start() / 100.0f);
    preDelayMsTarget = juce::jlimit (0.0f, 250.0f, preDelay.start() * 2.5f);
}

void ReverbModule::reset() noexcept
{
    network.clear();
    for (auto& line : preDelayLines)
        line.clear();
    rightWet = rightInput = 0.0f;
    tailGlide.setCurrentAndTargetValue (tailTarget);
    diffusionGlide.setCurrentAndTargetValue (diffusionTarget);
    preDelayGlide.setCurrentAndTargetValue (preDelayMsTarget);
    preDelaySamples = preDelayMsTarget * sampleRate / 1000.0f;
    // -1 lies outside both glides' ranges, so the first channel-0 sample pushes decay and
    // diffusion to the network.
    lastTail = lastDiffusion = -1.0f;
    gains.reset();
}

forcedinline void ReverbModule::takeNewShape() noexcept
{
    // The setters only raise the flag; the new shape is taken here, between samples.
    if (needsRecompute.load (std::memory_order_relaxed) && needsRecompute.exchange (false, std::memory_order_acquire))
        recompute();
}

forcedinline float ReverbModule::wetSample (float s, int channel) noexcept
{
    // Channel 1 only stores its pre-delayed input and returns the right wet the network produced
    // at this frame's channel 0.
    if (channel >= 1)
    {
        // The right input reaches the network with the next frame's left sample.
        rightInput = preDelayLines[1].process (s, preDelaySamples);
        return rightWet;
    }

    tailGlide.setTargetValue (tailTarget);
    diffusionGlide.setTargetValue (diffusionTarget);
    preDelayGlide.setTargetValue (preDelayMsTarget);
    const float tailControl = tailGlide.getNextValue();
    const float diffusionControl = diffusionGlide.getNextValue();
    // 100 ms at 48000 Hz is a pre-delay of 4800 samples.
    preDelaySamples = preDelayGlide.getNextValue() * sampleRate / 1000.0f;
    // The network is updated only when a glide has moved more than 1e-4, so steady controls cost
    // no recomputation.
    if (std::abs (tailControl - lastTail) > 1.0e-4f)
    {
        lastTail = tailControl;
        network.setDecay (tailControl);
    }
    if (std::abs (diffusionControl - lastDiffusion) > 1.0e-4f)
    {
        lastDiffusion = diffusionControl;
        network.setDiffusion (diffusionControl);
    }

    float wet = 0.0f;
    network.process (preDelayLines[0].process (s, preDelaySamples), rightInput, wet, rightWet);
    return wet;
}

forcedinline float ReverbModule::effect (const FrameSample& s, int channel) noexcept
{
    takeNewShape();
    return s.gainOnMix (wetSample (s.xi, channel));
}

// The effect's steps for channel 0 and then channel 1, the frame values and the shape check once (a shape taken at
// channel 1 only acts from the next channel 0 on anyway).
forcedinline StereoSample ReverbModule::stereoEffect (const StereoFrameSample& s) noexcept
{
    takeNewShape();
    const float wetLeft = wetSample (s.xi.left, 0);
    const float wetRight = wetSample (s.xi.right, 1);
    return {s.f.gainOnMix (s.xi.left, wetLeft), s.f.gainOnMix (s.xi.right, wetRight)};
}

template class FrameRoads<ReverbModule>;
