#include "CompressorModule.h"

void CompressorModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    numChannels = static_cast<int> (spec.numChannels);
    lastThreshold = lastRatio = lastAttack = lastRelease = 1.0e9f;
    if (sampleRate <= 0.0f)
        return; // no rate, no filters: the module passes audio through until prepared with one
    core.prepare (spec.sampleRate);
    updateControls (threshold.start(), ratio.start(), attack.start(), release.start());
    reset();
}

void CompressorModule::reset() noexcept
{
    if (sampleRate <= 0.0f)
        return;
    core.reset();
    currentGain = 1.0;
    gains.reset();
}

void CompressorModule::updateControls (float thresholdDb, float ratioValue, float attackMs, float releaseMs) noexcept
{
    if (thresholdDb == lastThreshold && ratioValue == lastRatio && attackMs == lastAttack && releaseMs == lastRelease)
        return;
    lastThreshold = thresholdDb;
    lastRatio = ratioValue;
    lastAttack = attackMs;
    lastRelease = releaseMs;
    core.setControls (thresholdDb, ratioValue, attackMs, releaseMs);
}

float CompressorModule::processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                       int refreshLength) noexcept
{
    if (frame.follow.isInactive() || sampleRate <= 0.0f)
        return x;
    const auto [t, s, m, gOut] = gains.at (frame, x, stutterPos, stutterLength, refreshPos, refreshLength);
    if (m < 0.001f)
        return gOut * s; // the envelope holds while the mix is off

    const int c = juce::jlimit (0, 1, channel);
    if (c == 0)
    {
        updateControls (threshold.sweep (t), ratio.sweep (t), attack.sweep (t), release.sweep (t));
        currentGain = core.detect (s);
    }
    const float wet = core.shape (c, currentGain, s);
    return gOut * (s + juce::jlimit (0.0f, 100.0f, m) * 0.01f * (wet - s));
}

void CompressorModule::processBlock (const ChainBlock& block) noexcept { processFramesOf (*this, block); }
