#include "modules/GateModule.h"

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

    // The gains' ramps and the threshold's step only on frames whose mix is on.
    auto f = sweptValues (frame, {stutterPos, stutterLength, refreshPos, refreshLength});
    if (f.mixOff())
        return x;
    gains.takeGains (frame, f);
    const float h = x * f.gIn;
    if (channel == 0)
    {
        const float openLevel = thresholdLevel.gainAt (threshold.start(), threshold.end(), f.pos, f.length);
        updateDetector (threshold.sweep (f.t), openLevel, attack.sweep (f.t), release.sweep (f.t));
        sharedGain = detector.process (h);
    }
    return x + (juce::jlimit (0.0f, 100.0f, f.m) * 0.01f) * (h * sharedGain * f.gOut - x);
}

float GateModule::processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                 int refreshLength) noexcept
{
    return processSampleInline (x, channel, stutterPos, stutterLength, refreshPos, refreshLength);
}

// The frame's values and the detector once, on the left sample; both channels take its gain. The arithmetic per
// channel is processSample's, so both roads give the same samples.
forcedinline void GateModule::stereoFrame (float& left, float& right, const FramePositions& at) noexcept
{
    auto f = sweptValues (frame, at);
    if (f.mixOff())
        return;
    gains.takeGains (frame, f);
    const float x0 = left;
    const float h0 = x0 * f.gIn;
    const float openLevel = thresholdLevel.gainAt (threshold.start(), threshold.end(), f.pos, f.length);
    updateDetector (threshold.sweep (f.t), openLevel, attack.sweep (f.t), release.sweep (f.t));
    sharedGain = detector.process (h0);
    const float w = juce::jlimit (0.0f, 100.0f, f.m) * 0.01f;
    left = x0 + w * (h0 * sharedGain * f.gOut - x0);
    const float x1 = right;
    right = x1 + w * (x1 * f.gIn * sharedGain * f.gOut - x1);
}

void GateModule::processBlock (const ChainBlock& block) noexcept
{
    if (!holdsStereoFrames (block) || frame.follow.isInactive())
        processFramesOf<&GateModule::processSampleInline> (*this, block);
    else
        forEachStereoFrame<&GateModule::stereoFrame> (*this, block);
}
