#include "GateModule.h"

void GateModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    detector.sampleRate = spec.sampleRate > 0.0 ? spec.sampleRate : 44100.0;
    detector.setShape (3.5f, 15.0f, -80.0f, 10.0f);

    lastThreshold = lastAttack = lastRelease = 1.0e9f;
    updateDetector (threshold.start(), fastDecibelsToGain (threshold.start()), attack.start(), release.start());
    reset();
}

void GateModule::reset() noexcept
{
    detector.reset();
    sharedGain = 1.0f;
}

void GateModule::updateDetector (float thresholdDb, float openLevel, float attackMs, float releaseMs) noexcept
{
    // != so that NaN always counts as a change.
    if (thresholdDb != lastThreshold)
    {
        lastThreshold = thresholdDb;
        detector.setThreshold (thresholdDb, openLevel);
    }
    if (attackMs != lastAttack || releaseMs != lastRelease)
    {
        lastAttack = attackMs;
        lastRelease = releaseMs;
        detector.setTimes (attackMs > 0.1f ? attackMs : 0.1f, releaseMs > 0.1f ? releaseMs : 0.1f);
    }
}

float GateModule::processSampleInline (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                       int refreshLength) noexcept
{
    if (channel < 0 || channel > 1 || frame.follow.isInactive())
        return x;

    const float t = frame.progress (stutterPos, stutterLength, refreshPos, refreshLength);
    const float m = frame.mix.sweep (t);
    if (std::abs (m) < 0.001f)
        return x;

    // Decibel values swept linearly in the position: their gains follow a ramp, one multiplication a sample.
    int pos = 0, length = 0;
    frame.sweepPosition (stutterPos, stutterLength, refreshPos, refreshLength, pos, length);
    const float h = x * inputGain.gainAt (frame.inputGain.start(), frame.inputGain.end(), pos, length);
    if (channel == 0)
    {
        const float openLevel = thresholdLevel.gainAt (threshold.start(), threshold.end(), pos, length);
        updateDetector (threshold.sweep (t), openLevel, attack.sweep (t), release.sweep (t));
        sharedGain = detector.process (h);
    }

    const float gOut = outputGain.gainAt (frame.outputGain.start(), frame.outputGain.end(), pos, length);
    return x + (juce::jlimit (0.0f, 100.0f, m) * 0.01f) * (h * sharedGain * gOut - x);
}

float GateModule::processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                 int refreshLength) noexcept
{
    return processSampleInline (x, channel, stutterPos, stutterLength, refreshPos, refreshLength);
}

void GateModule::processBlock (const ChainBlock& block) noexcept
{
    if (block.firstChannel != 0 || block.numChannels < 1 || block.numChannels > 2)
    {
        processFramesOf<&GateModule::processSampleInline> (*this, block);
        return;
    }
    // Frame by frame: the frame's values and the detector once, on the left sample; both channels take its gain.
    // The arithmetic per channel is processSample's, so both roads give the same samples.
    float* left = block.channels[0];
    float* right = block.numChannels > 1 ? block.channels[1] : nullptr;
    for (int i = 0; i < block.numSamples; ++i)
    {
        if (frame.follow.isInactive())
            return;
        const int sp = block.stutterPos[i], sl = block.stutterLength[i];
        const int rp = block.refreshPos[i], rl = block.refreshLength[i];
        const float t = frame.progress (sp, sl, rp, rl);
        const float m = frame.mix.sweep (t);
        if (std::abs (m) < 0.001f)
            continue;
        int pos = 0, length = 0;
        frame.sweepPosition (sp, sl, rp, rl, pos, length);
        const float gIn = inputGain.gainAt (frame.inputGain.start(), frame.inputGain.end(), pos, length);
        const float x0 = left[i];
        const float h0 = x0 * gIn;
        const float openLevel = thresholdLevel.gainAt (threshold.start(), threshold.end(), pos, length);
        updateDetector (threshold.sweep (t), openLevel, attack.sweep (t), release.sweep (t));
        sharedGain = detector.process (h0);
        const float gOut = outputGain.gainAt (frame.outputGain.start(), frame.outputGain.end(), pos, length);
        const float w = juce::jlimit (0.0f, 100.0f, m) * 0.01f;
        left[i] = x0 + w * (h0 * sharedGain * gOut - x0);
        if (right != nullptr)
        {
            const float x1 = right[i];
            right[i] = x1 + w * (x1 * gIn * sharedGain * gOut - x1);
        }
    }
}
