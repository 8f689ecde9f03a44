#include "modules/GateModule.h"

#include "frame/FrameRoadBodies.h"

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

void GateModule::detect (const FrameValues& f, float h) noexcept
{
    const float openLevel = thresholdLevel.gainAt (threshold.start(), threshold.end(), f.pos, f.length);
    updateDetector (threshold.sweep (f.t), openLevel, attack.sweep (f.t), release.sweep (f.t));
    sharedGain = detector.process (h);
}

forcedinline float GateModule::effect (const FrameSample& s, int channel) noexcept
{
    if (channel == 0)
        detect (s.f, s.xi);
    return s.f.gainOnWetHeld (s.x, s.xi * sharedGain);
}

// The frame's values and the detector once, on the left sample; both channels take its gain. The arithmetic per
// channel is the effect's, so both roads give the same samples.
forcedinline StereoSample GateModule::stereoEffect (const StereoFrameSample& s) noexcept
{
    detect (s.f, s.xi.left);
    return {s.f.gainOnWetHeld (s.x.left, s.xi.left * sharedGain),
            s.f.gainOnWetHeld (s.x.right, s.xi.right * sharedGain)};
}

template class FrameRoads<GateModule, MixOffPass::unchanged>;
