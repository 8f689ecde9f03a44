/*
 * Limits a stereo block in place through a look-ahead peak limiter and blends the result with a
 * dry copy delayed by the same look-ahead, so both halves of the mix are the same age. prepare
 * sizes the core and the dry rings from the rate, and updateParameters hands a clamped ceiling and
 * release to the core only when either changes. processBlock sweeps every control once at the
 * block's progress, then runs each sample through the core and the dry ring before mixing and
 * output gain.
 */
#include "modules/LimiterModule.h"

#include "dsp/GainRule.h"
#include "frame/FrameValues.h"

int LimiterModule::lookAheadSamples (double rate) noexcept
{
    // 2 ms truncated: 48000 Hz gives 96, 44100 Hz gives 88 (88.2), and a rate of 100 Hz gives 0,
    // raised to 1.
    return juce::jmax (1, static_cast<int> ((rate > 0.0 ? rate : 44100.0) * 0.002));
}

void LimiterModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    numChannels = static_cast<int> (spec.numChannels);
    latencySamples = lookAheadSamples (spec.sampleRate);
    core.prepare (spec.sampleRate > 0.0 ? spec.sampleRate : 44100.0, latencySamples);

    // Each ring is as long as the look-ahead, so a slot read just before it is overwritten is
    // latencySamples old, the same delay as the core's output.
    dryLeft.assign ((size_t)latencySamples, 0.0f);
    dryRight.assign ((size_t)latencySamples, 0.0f);
    dryIndex = 0;

    // These sentinels lie outside the clamped ranges, so the first updateParameters always reaches
    // the core.
    lastThreshold = lastRelease = 1.0e9f;
    updateParameters (threshold.start(), release.start());
    reset();
}

void LimiterModule::reset() noexcept
{
    core.reset();
    std::fill (dryLeft.begin(), dryLeft.end(), 0.0f);
    std::fill (dryRight.begin(), dryRight.end(), 0.0f);
    dryIndex = 0;
}

void LimiterModule::updateParameters (float thresholdDb, float releaseMs) noexcept
{
    // Clamping before the comparison means sweeps that clamp to the same values cost no
    // recomputation.
    thresholdDb = juce::jlimit (-24.0f, 0.0f, thresholdDb);
    releaseMs = juce::jlimit (1.0f, 100.0f, releaseMs);
    if (thresholdDb == lastThreshold && releaseMs == lastRelease)
        return;
    lastThreshold = thresholdDb;
    lastRelease = releaseMs;
    const float ceiling = decibelsToGain (thresholdDb);
    // A non-positive gain is replaced by 0.0001 so the core's ceiling stays above 0.
    core.setParameters (ceiling > 0.0f ? ceiling : 0.0001f, releaseMs);
}

void LimiterModule::processBlock (juce::AudioBuffer<float>& buffer, int stutterPos, int stutterLength, int refreshPos,
                                  int refreshLength) noexcept
{
    const int numSamples = buffer.getNumSamples();
    // Before prepare the dry ring is empty, so the buffer is left untouched.
    if (frame.follow.isInactive() || buffer.getNumChannels() < 1 || numSamples < 1 || dryLeft.empty())
        return;

    // Every control is swept once per block at this progress, so values change only between
    // blocks.
    const float t = frame.progress (stutterPos, stutterLength, refreshPos, refreshLength);
    const float m = juce::jlimit (0.0f, 1.0f, mixFraction (frame.mix.sweep (t)));
    const float g = decibelsToGain (frame.inputGain.sweep (t));
    const float o = decibelsToGain (frame.outputGain.sweep (t));
    updateParameters (threshold.sweep (t), release.sweep (t));

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    const int dryLength = static_cast<int> (dryLeft.size());

    for (int i = 0; i < numSamples; ++i)
    {
        const float p = g * left[i];
        // With a mono buffer the right input repeats the left, so the core's peak detection sees
        // one channel.
        const float q = right != nullptr ? g * right[i] : p;
        float limitedLeft = p;
        float limitedRight = q;
        core.process (limitedLeft, limitedRight);

        // Read before the write, this slot holds the input-gained pair from latencySamples ago,
        // aligned with the core's output.
        const float dryL = dryLeft[(size_t)dryIndex];
        const float dryR = dryRight[(size_t)dryIndex];
        dryLeft[(size_t)dryIndex] = p;
        dryRight[(size_t)dryIndex] = q;
        dryIndex = dryIndex + 1 == dryLength ? 0 : dryIndex + 1;

        left[i] = outputGainOnMix (dryL, limitedLeft, m, o);
        if (right != nullptr)
            right[i] = outputGainOnMix (dryR, limitedRight, m, o);
    }
}
