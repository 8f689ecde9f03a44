/*
 * Three-voice chorus with two ways through it. effect handles one sample: it writes the input to
 * its channel's line, reads the three swung voices, smooths and saturates their weighted sum, then
 * mixes. Stereo runs go through takeFrame and finishRun. takeFrame stores each frame's controls
 * and voice delays, advancing only channel 0's phases. finishRun then runs both lines side by
 * side, copies channel 0's phases to channel 1, and saturates and mixes two frames at a time.
 * startFrame's swing and increments are shared by a frame's two channels.
 */
#include "modules/ChorusModule.h"

#include "frame/FrameRoadBodies.h"

#include "dsp/FastTanh.h"

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr std::array<float, ChorusModule::numVoices> voiceRateFactor{0.8f, 1.0f, 1.2f};
constexpr std::array<float, ChorusModule::numVoices> voiceOffsetMs{0.0f, 0.3f, 0.6f};

// The voices' samples, `voice (v)` for voice v, weighted and summed: one channel, or both side by side.
template <typename T, typename Voice> forcedinline T weightedSum (const T* weights, Voice&& voice) noexcept
{
    T sum = 0.0f;
    for (size_t v = 0; v < ChorusModule::numVoices; ++v)
        sum += weights[v] * voice (v);
    return sum;
}

// The voices' weighted sum, normalised, through the 12 kHz one-pole: one channel, or both side by side.
template <typename T> forcedinline T smoothedStep (T smoothed, T sum, T inverseGainSum, T coefficient) noexcept
{
    return (sum * inverseGainSum - smoothed) * coefficient + smoothed;
}

// The soft saturation of the smoothed voices: one sample, or two frames of both channels.
template <typename T> forcedinline T saturated (T smoothed) noexcept { return fastTanh (1.3f * smoothed) / 1.15f; }
} // namespace

void ChorusModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    numChannels = juce::jlimit (1, 2, static_cast<int> (spec.numChannels));
    // 75398.23 is 2π times 12000, which puts the one-pole's corner at 12 kHz.
    smoothingCoefficient = 1.0f - std::exp (-75398.23f / sampleRate);
    if (sampleRate > 0.0f)
    {
        // The longest delay: 15.6 ms plus 8 ms of swing.
        lines.allocate (spec.sampleRate, 0.0236, 8192);

        // At 48 kHz the base is 720 samples, so the voices sit at 720, 734.4 and 748.8 samples.
        const float base = sampleRate * 15.0f / 1000.0f;
        for (size_t v = 0; v < numVoices; ++v)
            voiceDelay[v] = sampleRate * voiceOffsetMs[v] / 1000.0f + base;

        // The louder first voice leans left and the third right on stereo material.
        std::array<std::array<float, numVoices>, 2> weights{{{0.8f, 0.3f, 0.3f}, {0.8f, 0.3f, 0.3f}}};
        if (numChannels == 2)
            weights = {{{0.8f, 0.3f * 0.85f, 0.3f * 0.7f}, {0.8f * 0.7f, 0.3f * 0.85f, 0.3f}}};
        for (size_t k = 0; k < channels.size(); ++k)
        {
            channels[k].gain = weights[k];
            channels[k].inverseGainSum = 1.0f / (weights[k][0] + weights[k][1] + weights[k][2]);
        }
    }
    reset();
}

void ChorusModule::reset() noexcept
{
    // Without a positive rate the lines were never allocated, so there is nothing to clear.
    if (sampleRate <= 0.0f)
        return;
    lines.clear();
    for (auto& c : channels)
    {
        c.phase.fill (0.0f);
        c.smoothed = 0.0f;
    }
    for (auto& sine : sines)
        sine.reset();
    // The next startFrame recomputes the increments for any nonnegative rate.
    incrementRate = -1.0f;
    gains.reset();
}

// Both channels of a frame share the swing and the increments; channel 1 follows channel 0's phases, so each
// voice's sine is computed once a frame.
forcedinline void ChorusModule::startFrame (float depthPercent, float rateHz) noexcept
{
    // At 48 kHz and 30 % depth the swing is 48 * 8 * 0.3 = 115.2 samples.
    swingNow = sampleRate * 8.0f / 1000.0f * (depthPercent / 100.0f);
    if (rateHz != incrementRate)
    {
        incrementRate = rateHz;
        for (size_t v = 0; v < numVoices; ++v)
            increment[v] = juce::jlimit (0.01f, 50.0f, voiceRateFactor[v] * rateHz) * twoPi / sampleRate;
    }
}

forcedinline void ChorusModule::voiceDelays (Channel& c, float* delays) noexcept
{
    for (size_t v = 0; v < numVoices; ++v)
    {
        float& phase = c.phase[v];
        const float s = sines[v].at (phase);
        phase += increment[v];
        while (phase >= twoPi)
            phase -= twoPi;
        // The delay stays between 1 sample and the line's longest delay, whatever the swing.
        delays[v] = std::min (std::max (voiceDelay[v] + s * swingNow, 1.0f), lines.longestDelay());
    }
}

forcedinline float ChorusModule::wetOf (int k, float sum) noexcept
{
    auto& c = channels[static_cast<size_t> (k)];
    c.smoothed = smoothedStep (c.smoothed, sum, c.inverseGainSum, smoothingCoefficient);
    return saturated (c.smoothed);
}

forcedinline float ChorusModule::effect (const FrameSample& s, int channel) noexcept
{
    if (sampleRate <= 0.0f || !lines.isReady())
        return s.throughGains();
    // Only the frame's first call sets up the frame, so channel 1 reuses channel 0's swing and
    // increments.
    if (gains.startedFrame())
        startFrame (depth.sweep (s.f.t), rate.sweep (s.f.t));
    const int k = channel > 0 ? 1 : 0;
    auto& c = channels[static_cast<size_t> (k)];
    lines.write (k, s.xi);
    float delays[numVoices];
    voiceDelays (c, delays);
    const float sum = weightedSum (c.gain.data(), [&] (size_t v) { return lines.read (k, delays[v]); });
    // The order is write, read, then advance: finishRun keeps the same order for the pair, so both
    // paths give the same samples.
    lines.advance (k);
    return s.gainOnMix (wetOf (k, sum));
}

forcedinline void ChorusModule::takeFrame (Run& run, int k, int i, const StereoFrameSample& s) noexcept
{
    startFrame (depth.sweep (s.f.t), rate.sweep (s.f.t));
    // Only channel 0's phases move here; takesStereoFrames required both channels' phases to be
    // equal, so channel 1 would have taken the same delays.
    voiceDelays (channels[0], run.delays[k]);
    run.frame[k] = i;
    run.inputs[2 * k] = s.xi.left;
    run.inputs[2 * k + 1] = s.xi.right;
    run.mix[k] = s.f.mixFraction();
    run.gain[k] = s.f.gOut;
}

forcedinline void ChorusModule::finishRun (Run& run, int, int count, const ChainBlock& block) noexcept
{
    auto& [l, r] = channels;
    // Channel 1 catches up with the phases channel 0 advanced through the run, as if it had
    // stepped frame by frame.
    r.phase = l.phase;

    FloatLanes weight[numVoices];
    for (size_t v = 0; v < numVoices; ++v)
        weight[v] = FloatLanes::pair (l.gain[v], r.gain[v]);
    const FloatLanes inverseGainSum = FloatLanes::pair (l.inverseGainSum, r.inverseGainSum);
    FloatLanes smoothed = FloatLanes::pair (l.smoothed, r.smoothed);
    for (int k = 0; k < count; ++k)
    {
        lines.writePair (FloatLanes::loadPair (run.inputs + 2 * k));
        const FloatLanes sum = weightedSum (weight, [&] (size_t v) { return lines.readPair (run.delays[k][v]); });
        lines.advancePair();
        smoothed = smoothedStep (smoothed, sum, inverseGainSum, FloatLanes (smoothingCoefficient));
        smoothed.storePair (run.smooth + 2 * k);
    }
    // Storing the smoothed pair back lets the per-sample path continue from this run's last frame.
    smoothed.storePair (l.smoothed, r.smoothed);
    // An odd run's last pair of lanes takes silence.
    run.inputs[2 * count] = run.inputs[2 * count + 1] = run.smooth[2 * count] = run.smooth[2 * count + 1] = 0.0f;

    // The saturation takes two frames (four lanes) at once.
    float* const left = block.channels[0];
    float* const right = block.channels[1];
    for (int k = 0; k < count; k += 2)
    {
        // For an odd run's last frame the upper lanes repeat it, and the check below discards
        // their output.
        const int next = k + 1 < count ? k + 1 : k;
        const FloatLanes m = FloatLanes::of (run.mix[k], run.mix[k], run.mix[next], run.mix[next]);
        const FloatLanes g = FloatLanes::of (run.gain[k], run.gain[k], run.gain[next], run.gain[next]);
        float y[4];
        // Each lane pair takes its frame's input-gained pair, saturated wet pair, mix and output
        // gain.
        outputGainOnMix (FloatLanes::load (run.inputs + 2 * k), saturated (FloatLanes::load (run.smooth + 2 * k)), m, g)
            .store (y);
        left[run.frame[k]] = y[0];
        right[run.frame[k]] = y[1];
        if (k + 1 < count)
        {
            left[run.frame[k + 1]] = y[2];
            right[run.frame[k + 1]] = y[3];
        }
    }
}

template class FrameRoads<ChorusModule>;
