#pragma once

#include "dsp/FastMath.h"

#include <cmath>

/**
    The gain of a decibel value swept linearly over a slice or cycle, one multiplication per sample.

    A value linear in the position gives a gain that is a geometric sequence along consecutive positions, so the
    exact gain is computed at an anchor (the first call, a jump in position, a new pair or length) and multiplied
    on by a fixed ratio, in double, for at most maximumRun consecutive positions, whatever the blocks. A second call
    at the same position (channel 1 of a frame) returns the same gain.
*/
class DecibelRamp
{
public:
    /** Gain of the pair (startDb, endDb) at position `pos` of `length` (progress clamped to 0..1, pairs closer
        than 0.001 hold their start, -100 dB and below silent). */
    float gainAt (float startDb, float endDb, int pos, int length) noexcept
    {
        const bool samePair = startDb == lastStart && endDb == lastEnd && length == lastLength;
        if (samePair && pos == lastPos)
            return gain;
        if (samePair && pos == lastPos + 1 && stepsLeft > 0 && pos < length)
        {
            exactGain *= ratio;
            --stepsLeft;
            lastPos = pos;
            gain = static_cast<float> (exactGain);
            return gain;
        }
        return startAt (startDb, endDb, pos, length);
    }

    /** Forgets the anchor: the next call computes its gain afresh. */
    void reset() noexcept { lastPos = lastLength = -2; }

    /** Longest run of multiplications between two exact anchors. */
    static constexpr int maximumRun = 512;

private:
    float startAt (float startDb, float endDb, int pos, int length) noexcept
    {
        anchor (startDb, endDb, pos, length);
        lastPos = pos;
        lastLength = length;
        lastStart = startDb;
        lastEnd = endDb;
        gain = static_cast<float> (exactGain);
        return gain;
    }

    void anchor (float startDb, float endDb, int pos, int length) noexcept
    {
        // The anchor itself in double, once per run of up to maximumRun positions. The run's ratio comes from the
        // pair's difference rounded to a float, endDb - startDb, so a gain along the run can land a float step from
        // the decibel rule's (about -138 dB); the sound keeps that rounding.
        const bool swept = std::abs (endDb - startDb) >= 0.001f;
        const double t = swept && length >= 1 && pos > 0 ? std::min (static_cast<double> (pos) / length, 1.0) : 0.0;
        const double dB = static_cast<double> (startDb) + (static_cast<double> (endDb) - startDb) * t;
        exactGain = dB > -100.0 ? std::pow (10.0, dB / 20.0) : 0.0;
        if (!swept || length < 1 || pos >= length)
        {
            ratio = 1.0; // a held value, or the end of the sweep
            stepsLeft = maximumRun;
            return;
        }
        // Near the silence floor the rule is not geometric: compute each sample there.
        if (startDb <= -100.0f || endDb <= -100.0f)
        {
            stepsLeft = 0;
            return;
        }
        // 10^((end - start) / (20 length)) as 2^(...): log2 (10) / 20.
        ratio = std::exp2 (static_cast<double> (endDb - startDb) / static_cast<double> (length) * 0.16609640474436813);
        stepsLeft = maximumRun;
    }

    double exactGain = 1.0;
    double ratio = 1.0;
    int stepsLeft = 0;
    int lastPos = -2;
    int lastLength = -2;
    float lastStart = 0.0f;
    float lastEnd = 0.0f;
    float gain = 1.0f;
};
