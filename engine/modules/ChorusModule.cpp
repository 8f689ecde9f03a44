#include "ChorusModule.h"

#include "FastTanh.h"

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr std::array<float, ChorusModule::numVoices> voiceRateFactor{0.8f, 1.0f, 1.2f};
constexpr std::array<float, ChorusModule::numVoices> voiceOffsetMs{0.0f, 0.3f, 0.6f};

} // namespace

void ChorusModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    numChannels = juce::jlimit (1, 2, static_cast<int> (spec.numChannels));
    smoothingCoefficient = 1.0f - std::exp (-75398.23f / sampleRate);
    if (sampleRate > 0.0f)
    {
        // The longest delay: 15.6 ms plus 8 ms of swing.
        for (auto& c : channels)
            c.line.allocate (spec.sampleRate, 0.0236, 8192);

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
    if (sampleRate <= 0.0f)
        return;
    for (auto& c : channels)
    {
        c.line.clear();
        c.phase.fill (0.0f);
        c.smoothed = 0.0f;
    }
    for (auto& sine : sines)
        sine.reset();
    incrementRate = -1.0f;
    gains.reset();
}

// Both channels of a frame share the swing and the increments; channel 1 follows channel 0's phases, so each
// voice's sine is computed once a frame (TrackedSinCos returns at once for the same angle).
forcedinline void ChorusModule::startFrame (float depthPercent, float rateHz) noexcept
{
    swingNow = sampleRate * 8.0f / 1000.0f * (depthPercent / 100.0f);
    if (rateHz != incrementRate)
    {
        incrementRate = rateHz;
        for (size_t v = 0; v < numVoices; ++v)
            increment[v] = juce::jlimit (0.01f, 50.0f, voiceRateFactor[v] * rateHz) * twoPi / sampleRate;
    }
}

forcedinline float ChorusModule::wetSample (Channel& c, float xi) noexcept
{
    c.line.write (xi);
    float sum = 0.0f;
    for (size_t v = 0; v < numVoices; ++v)
    {
        float& phase = c.phase[v];
        sines[v].moveTo (phase);
        const auto s = static_cast<float> (sines[v].sine());
        phase += increment[v];
        while (phase >= twoPi)
            phase -= twoPi;
        sum += c.gain[v] * c.line.read (juce::jlimit (1.0f, c.line.longestDelay(), voiceDelay[v] + s * swingNow));
    }
    c.line.advance();

    c.smoothed = (sum * c.inverseGainSum - c.smoothed) * smoothingCoefficient + c.smoothed;
    return fastTanh (1.3f * c.smoothed) / 1.15f;
}

forcedinline float ChorusModule::sampleOf (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                           int refreshLength) noexcept
{
    if (frame.follow.isInactive())
        return x;
    const auto [t, xi, m, gOut] = gains.at (frame, x, channel, stutterPos, stutterLength, refreshPos, refreshLength);
    if (std::abs (m) < 0.001f || sampleRate <= 0.0f || !channels[0].line.isReady())
        return xi * gOut;
    if (gains.startedFrame())
        startFrame (depth.sweep (t), rate.sweep (t));
    const float wet = wetSample (channels[channel > 0 ? 1u : 0u], xi);
    return gOut * (xi + (m / 100.0f) * (wet - xi));
}

float ChorusModule::processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                   int refreshLength) noexcept
{
    return sampleOf (x, channel, stutterPos, stutterLength, refreshPos, refreshLength);
}

forcedinline void ChorusModule::processStereoFrame (float& left, float& right, int stutterPos, int stutterLength,
                                                    int refreshPos, int refreshLength) noexcept
{
    const auto [t, xl, m, gOut] = gains.at (frame, left, 0, stutterPos, stutterLength, refreshPos, refreshLength);
    const float xr = gains.at (frame, right, 1, stutterPos, stutterLength, refreshPos, refreshLength).xi;
    if (std::abs (m) < 0.001f)
    {
        left = xl * gOut;
        right = xr * gOut;
        return;
    }
    startFrame (depth.sweep (t), rate.sweep (t));
    auto& [l, r] = channels;
    l.line.write (xl);
    r.line.write (xr);
    float sumL = 0.0f, sumR = 0.0f;
    for (size_t v = 0; v < numVoices; ++v)
    {
        // Channel 1's call at the same angle usually returns at once, but may re-anchor the sine: it is made too.
        sines[v].moveTo (l.phase[v]);
        const auto sL = static_cast<float> (sines[v].sine());
        sines[v].moveTo (l.phase[v]);
        const auto sR = static_cast<float> (sines[v].sine());
        float phase = l.phase[v] + increment[v];
        while (phase >= twoPi)
            phase -= twoPi;
        l.phase[v] = r.phase[v] = phase;
        sumL += l.gain[v] * l.line.read (juce::jlimit (1.0f, l.line.longestDelay(), voiceDelay[v] + sL * swingNow));
        sumR += r.gain[v] * r.line.read (juce::jlimit (1.0f, r.line.longestDelay(), voiceDelay[v] + sR * swingNow));
    }
    l.line.advance();
    r.line.advance();
    l.smoothed = (sumL * l.inverseGainSum - l.smoothed) * smoothingCoefficient + l.smoothed;
    r.smoothed = (sumR * r.inverseGainSum - r.smoothed) * smoothingCoefficient + r.smoothed;
    const float wetL = fastTanh (1.3f * l.smoothed) / 1.15f;
    const float wetR = fastTanh (1.3f * r.smoothed) / 1.15f;
    left = gOut * (xl + (m / 100.0f) * (wetL - xl));
    right = gOut * (xr + (m / 100.0f) * (wetR - xr));
}

void ChorusModule::processBlock (const ChainBlock& block) noexcept
{
    const bool stereo = block.firstChannel == 0 && block.numChannels == 2 && !frame.follow.isInactive() &&
                        sampleRate > 0.0f && channels[0].line.isReady() && channels[0].phase == channels[1].phase;
    if (!stereo)
    {
        forEachFrame (block,
                      [this, &block] (float x, int c, int i) {
                          return sampleOf (x, c, block.stutterPos[i], block.stutterLength[i], block.refreshPos[i],
                                           block.refreshLength[i]);
                      });
        return;
    }
    float* left = block.channels[0];
    float* right = block.channels[1];
    for (int i = 0; i < block.numSamples; ++i)
        processStereoFrame (left[i], right[i], block.stutterPos[i], block.stutterLength[i], block.refreshPos[i],
                            block.refreshLength[i]);
}
