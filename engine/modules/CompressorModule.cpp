#include "CompressorModule.h"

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
    anchorPos[0] = anchorPos[1] = anchorLength = -1;
    interpolating = false;
}

CompressorModule::TimeCoefficients CompressorModule::timesAt (int pos, int length) const noexcept
{
    const float t = moduleProgress (static_cast<int> (FollowMode::stutter), pos, length, 0, 0);
    return {core.attackCoefficientFor (attack.sweep (t)), core.releaseCoefficientFor (release.sweep (t))};
}

bool CompressorModule::lineHolds (const TimeCoefficients& from, const TimeCoefficients& middle,
                                  const TimeCoefficients& to) noexcept
{
    // An error e in a coefficient c moves the envelope by at most e / (1 - c) of its distance to the level.
    const auto close = [] (double a, double m, double b)
    { return std::abs (0.5 * (a + b) - m) <= lineTolerance * (1.0 - m); };
    return close (from.attack, middle.attack, to.attack) && close (from.release, middle.release, to.release);
}

void CompressorModule::setControlsAt (float t, int pos, int length) noexcept
{
    if (!core.usesExactMath() && length >= 1 && pos >= 0 && pos < length)
    {
        const int from = pos - pos % timeStep;
        const int to = std::min (from + timeStep, length);
        const float controls[4] = {attack.start(), attack.end(), release.start(), release.end()};
        const bool sameControls = length == anchorLength && std::equal (controls, controls + 4, anchorControls);
        if (!sameControls || from != anchorPos[0] || to != anchorPos[1])
        {
            // The next stretch starts where the last one ended.
            anchorTimes[0] = sameControls && from == anchorPos[1] ? anchorTimes[1] : timesAt (from, length);
            anchorTimes[1] = timesAt (to, length);
            anchorPos[0] = from;
            anchorPos[1] = to;
            anchorLength = length;
            std::copy (controls, controls + 4, anchorControls);
            // Where the mapping bends sharply (the log of a short time) the stretch is computed sample by sample.
            interpolating =
                to - from < 2 || lineHolds (anchorTimes[0], timesAt ((from + to) / 2, length), anchorTimes[1]);
        }
        if (interpolating)
        {
            const double w = static_cast<double> (pos - from) / static_cast<double> (to - from);
            const auto& a = anchorTimes[0];
            const auto& b = anchorTimes[1];
            core.setTimeCoefficients (a.attack + (b.attack - a.attack) * w, a.release + (b.release - a.release) * w);
            core.setLevelControls (threshold.sweep (t), ratio.sweep (t));
            return;
        }
    }
    core.setControls (threshold.sweep (t), ratio.sweep (t), attack.sweep (t), release.sweep (t));
}

float CompressorModule::processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                       int refreshLength) noexcept
{
    if (frame.follow.isInactive() || sampleRate <= 0.0f)
        return x;
    const auto f = gains.at (frame, x, stutterPos, stutterLength, refreshPos, refreshLength);
    if (f.m < 0.001f)
        return f.gOut * f.xi; // the envelope holds while the mix is off

    const int c = juce::jlimit (0, 1, channel);
    if (c == 0)
    {
        int pos = 0, length = 0;
        frame.sweepPosition (stutterPos, stutterLength, refreshPos, refreshLength, pos, length);
        setControlsAt (f.t, pos, length);
        currentGain = core.detect (f.xi);
    }
    return wetFor (c, f.xi, f);
}

void CompressorModule::processBlock (const ChainBlock& block) noexcept
{
    if (block.firstChannel != 0 || block.numChannels < 1 || block.numChannels > 2)
    {
        processFramesOf (*this, block);
        return;
    }
    if (frame.follow.isInactive() || sampleRate <= 0.0f)
        return;
    // Frame by frame: the frame's values once for both channels, the detector on the left sample.
    float* left = block.channels[0];
    float* right = block.numChannels > 1 ? block.channels[1] : nullptr;
    for (int i = 0; i < block.numSamples; ++i)
    {
        const int sp = block.stutterPos[i], sl = block.stutterLength[i];
        const int rp = block.refreshPos[i], rl = block.refreshLength[i];
        // At an input of 1 the input-gained sample is the input gain itself.
        const auto f = gains.at (frame, 1.0f, sp, sl, rp, rl);
        const float s0 = left[i] * f.xi;
        const float s1 = right != nullptr ? right[i] * f.xi : 0.0f;
        if (f.m < 0.001f)
        {
            left[i] = f.gOut * s0; // the envelope holds while the mix is off
            if (right != nullptr)
                right[i] = f.gOut * s1;
            continue;
        }
        int pos = 0, length = 0;
        frame.sweepPosition (sp, sl, rp, rl, pos, length);
        setControlsAt (f.t, pos, length);
        currentGain = core.detect (s0);
        left[i] = wetFor (0, s0, f);
        if (right != nullptr)
            right[i] = wetFor (1, s1, f);
    }
}
