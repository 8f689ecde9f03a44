#include "GateDetector.h"

#include "FastMath.h"

#include <algorithm>
#include <cmath>

namespace
{
float onePoleCoefficient (float timeMs, float rate) noexcept
{
    return timeMs > 0.0f ? std::exp (-1.0f / (timeMs * 0.001f * rate)) : 0.0f;
}
// The gate's levels lie far above -100 dB, so the fast decibel rule serves them all.
float gainOf (float dB) noexcept { return fastDecibelsToGain (dB); }
} // namespace

void GateDetector::computeCoefficients() noexcept
{
    const auto rate = static_cast<float> (sampleRate);
    attackCoefficient = onePoleCoefficient (attackMs, rate);
    releaseCoefficient = onePoleCoefficient (releaseMs, rate);
    holdLength = static_cast<int> (holdMs * 0.001f * rate);
    attackStale = releaseStale = false;
}

void GateDetector::setTimes (float attackTimeMs, float releaseTimeMs) noexcept
{
    // != so that NaN always counts as a change.
    attackStale = attackStale || attackTimeMs != attackMs;
    releaseStale = releaseStale || releaseTimeMs != releaseMs;
    attackMs = attackTimeMs;
    releaseMs = releaseTimeMs;
}

void GateDetector::reset() noexcept
{
    envelope = 0.0f;
    holdCounter = 0;
    open = false;
    currentGain = floorGain;
}

void GateDetector::setShape (float hysteresisDb, float holdTimeMs, float floorDb, float expansionRatio) noexcept
{
    hysteresis = hysteresisDb;
    holdMs = holdTimeMs;
    floor = floorDb;
    ratio = expansionRatio;
    hysteresisFactor = gainOf (-hysteresis);
    floorGain = gainOf (floor);
    floorFactor = std::pow (floorGain, 1.0f / (ratio - 1.0f));
    const float exponent = ratio - 1.0f;
    wholeExponent = exponent >= 0.0f && exponent <= 16.0f && exponent == std::floor (exponent) ? (int) exponent : -1;
    computeCoefficients();
    setThreshold (threshold);
}

float GateDetector::expansionGain (float level) const noexcept
{
    // A whole exponent (the gate's ratio is fixed) needs only a few multiplications.
    return wholeExponent >= 0 ? wholePower (level, wholeExponent) : std::pow (level, ratio - 1.0f);
}

void GateDetector::setThreshold (float dB) noexcept { setThreshold (dB, gainOf (dB)); }

void GateDetector::setThreshold (float dB, float level) noexcept
{
    threshold = dB;
    openLevel = level;
    closeLevel = openLevel * hysteresisFactor;
    floorLevel = closeLevel * floorFactor;
}

float GateDetector::process (float sample) noexcept
{
    // Levels are compared as amplitudes, which spares a logarithm per sample.
    envelope = std::abs (sample) * 0.1f + envelope * 0.9f;

    if (open)
    {
        if (envelope >= closeLevel)
            holdCounter = holdLength;
        else if (holdCounter <= 0)
            open = false;
        else
            --holdCounter;
    }
    else if (envelope > openLevel)
    {
        holdCounter = holdLength;
        open = true;
    }

    // Between the two levels a closed gate passes at unity. Below the closing level it expands by (ratio - 1) dB
    // per dB, that is (envelope / closeLevel)^(ratio - 1), down to the floor.
    float target = 1.0f;
    if (!open && envelope < closeLevel)
        target = envelope <= floorLevel ? floorGain : expansionGain (envelope / closeLevel);
    // Only the coefficient in use is brought up to date: a sweep moves both times on every sample.
    const bool rising = target > currentGain;
    if (rising && attackStale)
    {
        attackCoefficient = onePoleCoefficient (attackMs, static_cast<float> (sampleRate));
        attackStale = false;
    }
    else if (!rising && releaseStale)
    {
        releaseCoefficient = onePoleCoefficient (releaseMs, static_cast<float> (sampleRate));
        releaseStale = false;
    }
    const float coefficient = rising ? attackCoefficient : releaseCoefficient;
    currentGain = (currentGain - target) * coefficient + target;
    return currentGain;
}
