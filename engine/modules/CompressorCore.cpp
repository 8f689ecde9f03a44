#include "modules/CompressorCore.h"

#include "dsp/FastMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// The side-chain shelf's corner; held below Nyquist at low rates, where 10 kHz would make the section unstable.
constexpr double pi = 3.141592653589793;
constexpr double shelfHz = 10000.0;
constexpr double shelfLimit = 0.45;

double clamp01 (double v) noexcept { return std::clamp (v, 0.0, 1.0); }

// 0.01^(1 / samples): the envelope covers 99 % of a step in `ms`.
double coefficientFor (double ms, double rate) noexcept { return std::exp (std::log (0.01) / (ms * 0.001 * rate)); }
} // namespace

void CompressorCore::prepare (double rate) noexcept
{
    sampleRate = rate;
    lastAttackMs = lastReleaseMs = -1.0f;

    // High-pass at 20 Hz, Q 0.707.
    {
        const double k = std::tan (pi * 20.0 / rate);
        const double b = k / 0.707;
        const double c = 1.0 / (b + 1.0 + k * k);
        highPass.b0 = c;
        highPass.b1 = -2.0 * c;
        highPass.b2 = c;
        highPass.a1 = 2.0 * c * (k * k - 1.0);
        highPass.a2 = c * (1.0 - b + k * k);
    }
    // High shelf, -6 dB: unity at DC, 1/G at Nyquist.
    {
        const double k = std::tan (pi * std::min (shelfHz, shelfLimit * rate) / rate);
        const double g = std::pow (10.0, 6.0 / 20.0);
        const double b = k / 0.207;
        const double w = k * k;
        const double e = 1.0 / (g + g * b + w);
        shelf.b0 = (1.0 + b + w) * e;
        shelf.b1 = 2.0 * (w - 1.0) * e;
        shelf.b2 = (1.0 - b + w) * e;
        shelf.a1 = 2.0 * (w - g) * e;
        shelf.a2 = (g - g * b + w) * e;
    }
    reset();
}

void CompressorCore::reset() noexcept
{
    envelope = 0.0;
    tone = ToneStage{};
    highPass.z1 = highPass.z2 = 0.0;
    shelf.z1 = shelf.z2 = 0.0;
    for (auto& state : outputState)
        state[0] = state[1] = 0.0;
}

void CompressorCore::setControls (float thresholdDbIn, float ratio, float attackMs, float releaseMs) noexcept
{
    // Each time constant is recomputed only when its own control moved: a sweep of one costs one conversion.
    if (attackMs != lastAttackMs)
    {
        lastAttackMs = attackMs;
        attackCoefficient = attackCoefficientFor (attackMs);
    }
    if (releaseMs != lastReleaseMs)
    {
        lastReleaseMs = releaseMs;
        releaseCoefficient = releaseCoefficientFor (releaseMs);
    }
    setLevelControls (thresholdDbIn, ratio);
}

double CompressorCore::attackCoefficientFor (float attackMs) const noexcept
{
    const double attackControl = clamp01 (std::log10 (std::max (attackMs, 0.1f) * 10.0) / 3.0);
    return coefficientFor ((attackControl * 780.0 + 20.0) / 10.0, sampleRate); // 2..80 ms
}

double CompressorCore::releaseCoefficientFor (float releaseMs) const noexcept
{
    const double releaseControl = clamp01 (std::log10 (std::max (releaseMs, 1.0f)) / 3.0);
    return coefficientFor (releaseControl * 1050.0 + 50.0, sampleRate); // 50..1100 ms
}
