#include "modules/FadeModule.h"

#include "dsp/SegmentFades.h"
#include "frame/FrameValues.h"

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

float FadeModule::sampleRoad (float x, int stutterPos, int stutterLength, int refreshPos, int refreshLength) noexcept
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
    return outputGainOnMix (xi, wet, mixFraction (m), gOut);
}

float FadeModule::processSample (float x, int stutterPos, int stutterLength, int refreshPos, int refreshLength) noexcept
{
    return sampleRoad (x, stutterPos, stutterLength, refreshPos, refreshLength);
}

namespace
{
using gain_cell::nepersPerDecibel;

// The amount a pair sweeps by, 0 where it holds its start.
double span (float start, float end) { return std::abs (end - start) < 0.001f ? 0.0 : (double)end - start; }
} // namespace

PointGains FadeModule::gainsAt (int pos, int length) const noexcept
{
    // Past the segment's end the progress runs on beyond 1: the last cell's parabola ends where the formula goes.
    const float t = static_cast<float> (pos) / static_cast<float> (length);
    const float c = curvedProgress (t, settings.curve);
    const float gains = fastDecibelsToGain (sweepValue (settings.in0, settings.in1, c)) *
                        fastDecibelsToGain (sweepValue (settings.out0, settings.out1, c));
    const float m = sweepValue (settings.mix0, settings.mix1, c);
    return PointGains::of (gains, m, std::abs (m) < 0.001f, sweepValue (settings.vol0, settings.vol1, c));
}

int FadeModule::stepFor (int length) const noexcept
{
    // A cell reaches at most 1/32 of the segment past its end, so the curved progress stays within 0 .. 1.07.
    const int maximumStep = std::min (256, length / 32);
    if (maximumStep < 2)
        return 1;
    DerivativeBounds curveBounds{1.0, 0.0, 0.0}; // of the curved progress against t
    if (settings.curve == 1)
        curveBounds = {2.07, 2.0, 0.0};
    else if (settings.curve == 2)
    {
        constexpr double halfPi = juce::MathConstants<double>::halfPi;
        curveBounds = {halfPi, 2.0 * halfPi * halfPi, 4.0 * halfPi * halfPi * halfPi};
    }
    const double k0 = nepersPerDecibel * ((double)settings.in0 + settings.out0);
    const double k1 = nepersPerDecibel * (span (settings.in0, settings.in1) + span (settings.out0, settings.out1));
    const double m0 = settings.mix0 / 100.0, m1 = span (settings.mix0, settings.mix1) / 100.0;
    const auto a = exponentialTimesLineBounds (k0, k1, 1.0 - m0, -m1, 0.0, 1.07);
    // The fast path's a is the gains alone: their bound with a factor of 1.
    const auto quiet = exponentialTimesLineBounds (k0, k1, 1.0, 0.0, 0.0, 1.07);
    const auto b =
        exponentialTimesLineBounds (k0 + nepersPerDecibel * settings.vol0,
                                    k1 + nepersPerDecibel * span (settings.vol0, settings.vol1), m0, m1, 0.0, 1.07);
    const double third =
        std::max (chainedThirdDerivative (a, curveBounds), chainedThirdDerivative (quiet, curveBounds)) +
        chainedThirdDerivative (b, curveBounds);
    const double perPosition = 1.0 / length;
    return quadraticStep (third * perPosition * perPosition * perPosition, gain_cell::gainBudget, maximumStep);
}

bool FadeModule::enterCell (int pos, int length) noexcept
{
    if (length != gridLength)
    {
        gridLength = length;
        gridStep = stepFor (length);
        cellStart = -1;
    }
    const int start = pos - pos % gridStep;
    if (start == cellStart)
        return cell.smooth;
    const bool continues = cellStart >= 0 && start == cellStart + gridStep;
    const PointGains from = continues && cell.endKnown ? cell.end : gainsAt (start, length);
    cellStart = start;
    GainCell next;
    if (gridStep == 1)
        next = GainCell::through (from, from, from, 1);
    else
    {
        const PointGains end = gainsAt (start + gridStep, length);
        const PointGains middle =
            GainCell::smoothBetween (from, end) ? gainsAt (start + gridStep / 2, length) : PointGains{};
        next = GainCell::through (from, middle, end, gridStep);
        // Past the segment's end the S-curve turns back and a mix swept to 0 goes negative, out of its fast path, so
        // the far end may agree with the start while positions inside do not. Up to the segment's end the flags run
        // one way: the cell is smooth if they agree there too.
        if (next.smooth && start + gridStep > length)
            next.smooth = GainCell::smoothBetween (from, gainsAt (length, length));
    }
    // The sum from the new cell's own values: read back from the member just written, it waited on the copy.
    cellSum = next.a + next.b;
    cell = next;
    return cell.smooth;
}

void FadeModule::applyCell (const ChainBlock& block, int i, int n, int pos, int length) noexcept
{
    const int first = pos - cellStart;
    const int fade = settings.fadeLength;
    // Between the edge fades a + b is one parabola; inside them each position weighs b by its fade.
    if (pos >= fade && pos + n - 1 <= length - fade)
    {
        for (int c = block.firstChannel; c < block.endChannel; ++c)
            multiplyByParabola (block.channels[c] + i, n, cellSum, first);
        return;
    }
    const bool refresh = settings.follow == static_cast<int> (FollowMode::refresh);
    for (int k = 0; k < n; ++k)
    {
        const int p = pos + k;
        float gain;
        if (p >= fade && p <= length - fade)
            gain = cellSum.at (first + k);
        else
        {
            float edge = segment_fades::segmentFadeGain (fade, p, length);
            if (refresh)
                edge *= segment_fades::fadeOutGain (fade, p, length);
            gain = cell.gainAt (first + k, edge);
        }
        for (int c = block.firstChannel; c < block.endChannel; ++c)
            block.channels[c][i + k] *= gain;
    }
}

void FadeModule::processFrame (const ChainBlock& block, int i) noexcept
{
    for (int c = block.firstChannel; c < block.endChannel; ++c)
        block.channels[c][i] = sampleRoad (block.channels[c][i], block.stutterPos[i], block.stutterLength[i],
                                           block.refreshPos[i], block.refreshLength[i]);
}

void FadeModule::processBlock (const ChainBlock& block) noexcept
{
    if (frame.follow.isInactive())
        return;
    const Settings now{frame.follow.get(),
                       static_cast<int> (curve.get()),
                       fadeLength,
                       frame.inputGain.start(),
                       frame.inputGain.end(),
                       frame.outputGain.start(),
                       frame.outputGain.end(),
                       frame.mix.start(),
                       frame.mix.end(),
                       volume.start(),
                       volume.end()};
    if (!(now == settings))
    {
        settings = now;
        gridLength = cellStart = -1;
    }
    const bool refresh = settings.follow == static_cast<int> (FollowMode::refresh);
    const int* positions = refresh ? block.refreshPos : block.stutterPos;
    const int* lengths = refresh ? block.refreshLength : block.stutterLength;
    const int* others = refresh ? block.stutterLength : block.refreshLength;
    for (int i = 0; i < block.numSamples;)
    {
        const int pos = positions[i], length = lengths[i];
        if (length < 1 || others[i] < 1)
        {
            ++i; // passes through
            continue;
        }
        if (pos < 0 || pos >= length || !enterCell (pos, length))
        {
            processFrame (block, i++);
            continue;
        }
        // The run of frames that step on through this cell.
        const int limit = std::min (block.numSamples - i, cellStart + gridStep - pos);
        int n = 1;
        while (n < limit && positions[i + n] == pos + n && lengths[i + n] == length && others[i + n] >= 1)
            ++n;
        applyCell (block, i, n, pos, length);
        i += n;
    }
}
