/*
 * Derives the gate detector's coefficients and level factors from its shape, times and rate, and
 * clears its running state.
 */
#include "modules/GateDetector.h"

#include <cmath>

// The gate's levels lie far above -100 dB, so the fast decibel rule serves them all.
static float gainOf (float dB) noexcept { return fastDecibelsToGain (dB); }

void GateDetector::computeCoefficients() noexcept
{
    const auto rate = static_cast<float> (sampleRate);
    attackCoefficient = onePoleCoefficient (attackMs, rate);
    releaseCoefficient = onePoleCoefficient (releaseMs, rate);
    holdLength = static_cast<int> (holdMs * 0.001f * rate);
    // Both coefficients now match their times, so process need not recompute them.
    attackStale = releaseStale = false;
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
    // The floor level is where the expansion gain reaches floorGain. With ratio 2 the exponent is
    // 1, so floorFactor equals floorGain.
    floorFactor = std::pow (floorGain, 1.0f / (ratio - 1.0f));
    const float exponent = ratio - 1.0f;
    wholeExponent = exponent >= 0.0f && exponent <= 16.0f && exponent == std::floor (exponent) ? (int)exponent : -1;
    computeCoefficients();
    // The hysteresis and floor factors changed, so the levels compared against the envelope are
    // derived again.
    setThreshold (threshold);
}

void GateDetector::setThreshold (float dB) noexcept { setThreshold (dB, gainOf (dB)); }
