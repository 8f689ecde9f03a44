#include "GateDetector.h"

#include <algorithm>
#include <cmath>

namespace
{
float onePoleCoefficient (float timeMs, float rate) noexcept
{
    return timeMs > 0.0f ? std::exp (-1.0f / (timeMs * 0.001f * rate)) : 0.0f;
}
float gainOf (float dB) noexcept { return std::pow (10.0f, dB / 20.0f); }
} // namespace

void GateDetector::computeCoefficients() noexcept
{
    const auto rate = static_cast<float> (sampleRate);
    attackCoefficient = onePoleCoefficient (attackMs, rate);
    releaseCoefficient = onePoleCoefficient (releaseMs, rate);
    holdLength = static_cast<int> (holdMs * 0.001f * rate);
}

void GateDetector::reset() noexcept
{
    envelope = 0.0f;
    holdCounter = 0;
    open = false;
    floorGain = gainOf (floor);
    currentGain = floorGain;
}

float GateDetector::process (float sample) noexcept
{
    envelope = std::abs (sample) * 0.1f + envelope * 0.9f;
    const float level = envelope > 1.0e-9f ? 20.0f * std::log10 (envelope) : -180.0f;
    const float closeLevel = threshold - hysteresis;

    if (open)
    {
        if (level >= closeLevel)
            holdCounter = holdLength;
        else if (holdCounter <= 0)
            open = false;
        else
            --holdCounter;
    }
    else if (level > threshold)
    {
        holdCounter = holdLength;
        open = true;
    }

    // Between the two levels a closed gate passes at 0 dB; below the closing level it expands toward the floor.
    const float targetDb = open ? 0.0f : std::min (0.0f, std::max (floor, (level - closeLevel) * (ratio - 1.0f)));
    // An open gate and one resting at its floor need no power function.
    const float target = targetDb == 0.0f ? 1.0f : (targetDb == floor ? floorGain : gainOf (targetDb));
    const float coefficient = target > currentGain ? attackCoefficient : releaseCoefficient;
    currentGain = (currentGain - target) * coefficient + target;
    return currentGain;
}
