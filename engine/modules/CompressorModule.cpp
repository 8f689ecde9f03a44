/*
 * Drives a compressor core whose threshold, ratio, attack and release sweep with a frame's
 * progress, sample by sample through effect or in batched runs through takeFrame and finishRun.
 * Attack and release coefficients are exact at stretch ends every timeStep positions, and in
 * between follow a parabola when curveFits accepts it. The anchor fields hold the current stretch,
 * and reset invalidates them. Threshold and ratio reach the core only when their swept values
 * change.
 */
#include "modules/CompressorModule.h"

#include "frame/FrameRoadBodies.h"

void CompressorModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    numChannels = static_cast<int> (spec.numChannels);
    if (sampleRate <= 0.0f)
        return; // no rate, no filters: the module passes audio through until prepared with one
    core.prepare (spec.sampleRate);
    core.setControls (threshold.start(), ratio.start(), attack.start(), release.start());
    reset();
}

void CompressorModule::reset() noexcept
{
    if (sampleRate <= 0.0f)
        return;
    core.reset();
    currentGain = 1.0;
    gains.reset();
    // -1 matches no real stretch, so the next setControlsAt starts a fresh one instead of
    // following stale anchors.
    anchorPos[0] = anchorPos[1] = anchorLength = -1;
    interpolating = false;
    // NaN compares unequal to every value, so the next setLevelControlsAt always hands threshold
    // and ratio to the core.
    lastLevelControls[0] = lastLevelControls[1] = std::numeric_limits<float>::quiet_NaN();
}

CompressorModule::TimeCoefficients CompressorModule::timesAt (int pos, int length) const noexcept
{
    // Progress always comes from pos and length through the stutter follow mode.
    const float t = moduleProgress (static_cast<int> (FollowMode::stutter), pos, length, 0, 0);
    return {core.attackCoefficientFor (attack.sweep (t)), core.releaseCoefficientFor (release.sweep (t))};
}

bool CompressorModule::curveFits (int from, int to, int length) noexcept
{
    if (to - from < 4)
        return false; // the last few positions of a sweep are computed sample by sample
    const int middle = (from + to) / 2;
    const int quarter = from + (to - from) / 4;
    const auto& a = anchorTimes[0];
    const auto& b = anchorTimes[1];
    const auto m = timesAt (middle, length);
    const auto q = timesAt (quarter, length);
    // anchorStep must already belong to this stretch; startStretchAt sets it before calling here.
    const double wm = static_cast<double> (middle - from) * anchorStep;
    const double wq = static_cast<double> (quarter - from) * anchorStep;
    // The parabola a + w (c1 + w c2) through a at w 0, m at wm and b at 1.
    const auto fit = [&] (double ends0, double mid, double ends1, TimeCoefficients& c1, TimeCoefficients& c2,
                          double TimeCoefficients::*member)
    {
        // From w = 1, c1 + c2 = b - a, and from w = wm, wm c1 + wm² c2 = m - a. Eliminating c1
        // gives this c2. For a 32-position stretch, wm = 16/32 = 0.5, so the divisor is -0.25.
        const double c2v = ((mid - ends0) - wm * (ends1 - ends0)) / (wm * (wm - 1.0));
        c2.*member = c2v;
        c1.*member = (ends1 - ends0) - c2v;
    };
    fit (a.attack, m.attack, b.attack, curve[0], curve[1], &TimeCoefficients::attack);
    fit (a.release, m.release, b.release, curve[0], curve[1], &TimeCoefficients::release);
    // An error e in a coefficient c moves the envelope by at most e / (1 - c) of its distance to the level.
    const auto close = [wq] (double start, double c1, double c2, double exact)
    { return std::abs (start + wq * (c1 + wq * c2) - exact) <= curveTolerance * (1.0 - exact); };
    // Only the quarter point is checked. If either coefficient strays, the whole stretch is
    // computed exactly.
    return close (a.attack, curve[0].attack, curve[1].attack, q.attack) &&
           close (a.release, curve[0].release, curve[1].release, q.release);
}

void CompressorModule::startStretchAt (float t, int pos, int length) noexcept
{
    if (!core.usesExactMath() && length >= 1 && pos >= 0 && pos < length)
    {
        // Stretches start at multiples of timeStep, and the last one is cut at length: pos 70 of
        // 80 gives 64..80.
        const int from = pos - pos % timeStep;
        const int to = std::min (from + timeStep, length);
        const float controls[4] = {attack.start(), attack.end(), release.start(), release.end()};
        // A changed length or time control makes the old anchors unusable.
        const bool sameControls = length == anchorLength && std::equal (controls, controls + 4, anchorControls);
        if (!sameControls || from != anchorPos[0] || to != anchorPos[1])
        {
            // The next stretch starts where the last one ended.
            anchorTimes[0] = sameControls && from == anchorPos[1] ? anchorTimes[1] : timesAt (from, length);
            anchorTimes[1] = timesAt (to, length);
            anchorPos[0] = from;
            anchorPos[1] = to;
            anchorLength = length;
            anchorStep = 1.0 / static_cast<double> (to - from);
            std::copy (controls, controls + 4, anchorControls);
            // Where the mapping bends sharply (the log of a short time) the stretch is computed sample by sample.
            interpolating = curveFits (from, to, length);
        }
        if (interpolating)
        {
            followCurveAt (pos);
            setLevelControlsAt (t);
            return;
        }
    }
    // Exact math, an out-of-range position or a rejected curve set every control straight from the
    // sweeps. Recording the level controls lets setLevelControlsAt skip repeats later.
    interpolating = false;
    lastLevelControls[0] = threshold.sweep (t);
    lastLevelControls[1] = ratio.sweep (t);
    core.setControls (lastLevelControls[0], lastLevelControls[1], attack.sweep (t), release.sweep (t));
}

forcedinline float CompressorModule::effect (const FrameSample& s, int channel) noexcept
{
    // Only channel 0 updates controls and runs the detector. Every other channel reuses the gain
    // from the last channel-0 sample.
    const int c = juce::jlimit (0, 1, channel);
    if (c == 0)
    {
        setControlsAt (s.f.t, s.f.pos, s.f.length);
        currentGain = core.detect (s.xi);
    }
    return s.gainOnMixHeld (core.shape (c, currentGain, s.xi));
}

forcedinline void CompressorModule::takeFrame (Run& run, int k, int i, const StereoFrameSample& s) noexcept
{
    setControlsAt (s.f.t, s.f.pos, s.f.length);
    // Each frame's gain curve and coefficients are captured because controls may change between
    // frames. The gain of 1.0 is replaced in finishRun.
    run.curves[k] = core.gainCurve();
    run.keys[k] = s.xi.left;
    run.attacks[k] = core.currentAttackCoefficient();
    run.releases[k] = core.currentReleaseCoefficient();
    run.pending[k] = {i, s.xi.left, s.xi.right, s.f.gOut, heldMixFraction (s.f.m), 1.0};
}

forcedinline void CompressorModule::finishRun (Run& run, int, int count, const ChainBlock& block) noexcept
{
    // The envelope recursion runs over the whole run first, so the gain computations below do not
    // depend on each other.
    core.followRun (count, run.keys, run.attacks, run.releases, run.envelopes);
    for (int k = 0; k < count; ++k)
        run.pending[k].gain = core.gainFor (run.curves[k], run.envelopes[k]);
    float* left = block.channels[0];
    // With one channel only the left output is written, through shape on channel 0.
    float* right = block.endChannel > 1 ? block.channels[1] : nullptr;
    for (int k = 0; k < count; ++k)
    {
        const auto& p = run.pending[k];
        // currentGain ends at the run's last gain, so later per-sample processing continues from
        // it.
        currentGain = p.gain;
        if (right != nullptr)
        {
            float wet0 = p.s0, wet1 = p.s1;
            core.shapePair (currentGain, wet0, wet1);
            left[p.index] = outputGainOnMix (p.s0, wet0, p.mix, p.gOut);
            right[p.index] = outputGainOnMix (p.s1, wet1, p.mix, p.gOut);
        }
        else
        {
            const float wet = core.shape (0, currentGain, p.s0);
            left[p.index] = outputGainOnMix (p.s0, wet, p.mix, p.gOut);
        }
    }
}

// Explicit instantiation compiles the FrameRoads bodies from FrameRoadBodies.h for this module.
template class FrameRoads<CompressorModule>;
