#include "FadeModule.h"

#include "SegmentFades.h"

void FadeModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    fadeLength = juce::jmax (1, static_cast<int> (sampleRate * 0.01));
}

float FadeModule::curvedProgress (float t, int curveIndex) noexcept
{
    if (curveIndex == 1)
        return t * t;
    if (curveIndex == 2)
        return (std::sin ((t - 0.5f) * juce::MathConstants<float>::pi) + 1.0f) * 0.5f;
    return t;
}

float FadeModule::processSampleInline (float x, int stutterPos, int stutterLength, int refreshPos,
                                       int refreshLength) noexcept
{
    if (frame.follow.isInactive() || stutterLength < 1 || refreshLength < 1)
        return x;

    const float progress = frame.progress (stutterPos, stutterLength, refreshPos, refreshLength);
    const int curveIndex = static_cast<int> (curve.get());
    if (progress != lastProgress || curveIndex != lastCurve)
    {
        lastProgress = progress;
        lastCurve = curveIndex;
        lastCurved = curvedProgress (progress, curveIndex);
    }
    const float t = lastCurved;
    const float xi = inputGain (frame.inputGain.sweep (t)) * x;
    const float m = frame.mix.sweep (t);
    const float gOut = outputGain (frame.outputGain.sweep (t));
    if (std::abs (m) < 0.001f)
        return gOut * xi;

    const float v = volume.sweep (t);
    const float level = v <= -60.1f ? 0.0f : volumeGain (v);
    const float wet =
        frame.follow.get() == static_cast<int> (FollowMode::refresh)
            ? fadeOutAtEnd (fadeLength, applySegmentFade (fadeLength, level * xi, refreshPos, refreshLength),
                            refreshPos, refreshLength)
            : applySegmentFade (fadeLength, level * xi, stutterPos, stutterLength);
    return gOut * (xi + m / 100.0f * (wet - xi));
}

float FadeModule::processSample (float x, int stutterPos, int stutterLength, int refreshPos, int refreshLength) noexcept
{
    return processSampleInline (x, stutterPos, stutterLength, refreshPos, refreshLength);
}

void FadeModule::processBlock (const ChainBlock& block) noexcept
{
    // Written out, not through forEachFrame's lambda, so that the per-sample work stays inlined (see processFramesOf).
    for (int i = 0; i < block.numSamples; ++i)
        for (int c = block.firstChannel; c < block.numChannels; ++c)
            block.channels[c][i] =
                processSampleInline (block.channels[c][i], block.stutterPos[i], block.stutterLength[i],
                                     block.refreshPos[i], block.refreshLength[i]);
}
