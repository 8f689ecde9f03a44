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

float ChorusModule::wetSample (Channel& c, float xi, float depthPercent, float rateHz) noexcept
{
    c.line.write (xi);
    const float swing = sampleRate * 8.0f / 1000.0f * (depthPercent / 100.0f);
    if (rateHz != incrementRate)
    {
        incrementRate = rateHz;
        for (size_t v = 0; v < numVoices; ++v)
            increment[v] = juce::jlimit (0.01f, 50.0f, voiceRateFactor[v] * rateHz) * twoPi / sampleRate;
    }
    float sum = 0.0f;
    for (size_t v = 0; v < numVoices; ++v)
    {
        float& phase = c.phase[v];
        sines[v].moveTo (phase);
        const auto s = static_cast<float> (sines[v].sine());
        phase += increment[v];
        while (phase >= twoPi)
            phase -= twoPi;
        sum += c.gain[v] * c.line.read (juce::jlimit (1.0f, c.line.longestDelay(), voiceDelay[v] + s * swing));
    }
    c.line.advance();

    c.smoothed = (sum * c.inverseGainSum - c.smoothed) * smoothingCoefficient + c.smoothed;
    return fastTanh (1.3f * c.smoothed) / 1.15f;
}

float ChorusModule::processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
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
    }
    const float wet = wetSample (channels[channel > 0 ? 1u : 0u], xi, depthNow, rateNow);
    return gOut * (xi + (m / 100.0f) * (wet - xi));
}

void ChorusModule::processBlock (const ChainBlock& block) noexcept { processFramesOf (*this, block); }
