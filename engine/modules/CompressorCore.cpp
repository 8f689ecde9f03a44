#include "CompressorCore.h"

#include "FastMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// The tone stage's recursion, designed at 48 kHz and used unchanged at every rate: about -6 dB at 10 Hz, +4 dB from
// 70 to 150 Hz, 0 dB near 700 Hz and -4.2 dB above 5 kHz.
constexpr double toneB[6] = {0.6397808733425646, -3.0797983054909377, 5.925793603998729,
                             -5.696396977101709, 2.735701997458189,   -0.5250811922068362};
constexpr double toneA[6] = {
    1.0, -4.894446579972092, 9.580779058000932, -9.375645813510461, 4.586740783081724, -0.8974274475996412};

// Output filter: zeros at DC and Nyquist, the same at every rate.
constexpr double outB0 = 0.9983600143393365;
constexpr double outA1 = -0.0026021762038342666;
constexpr double outA2 = -0.9967200286786729;

// The side-chain shelf's corner; held below Nyquist at low rates, where 10 kHz would make the section unstable.
constexpr double pi = 3.141592653589793;
constexpr double shelfHz = 10000.0;
constexpr double shelfLimit = 0.45;

double clamp01 (double v) noexcept { return std::clamp (v, 0.0, 1.0); }

// 0.01^(1 / samples): the envelope covers 99 % of a step in `ms`.
double coefficientFor (double ms, double rate) noexcept { return std::exp (std::log (0.01) / (ms * 0.001 * rate)); }
} // namespace

double CompressorCore::ToneStage::process (double in) noexcept
{
    // The oldest terms first and the newest output last: only one multiply-add waits for the previous sample.
    double out = toneB[0] * in;
    for (int k = 5; k > 1; --k)
        out += toneB[k] * x[k - 1] - toneA[k] * y[k - 1];
    out += toneB[1] * x[0];
    out -= toneA[1] * y[0];
    for (int k = 4; k > 0; --k)
    {
        x[k] = x[k - 1];
        y[k] = y[k - 1];
    }
    x[0] = in;
    y[0] = out;
    level = 0.993 * level + 0.007;
    // The recursion runs on its own; only what leaves it fades in, so the stage stays linear in its input.
    return level * out + 1.0e-15;
}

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
    // Each part is recomputed only when its own control moved: a sweep of one control costs one conversion.
    if (attackMs != lastAttackMs)
    {
        lastAttackMs = attackMs;
        const double attackControl = clamp01 (std::log10 (std::max (attackMs, 0.1f) * 10.0) / 3.0);
        attackCoefficient = coefficientFor ((attackControl * 780.0 + 20.0) / 10.0, sampleRate); // 2..80 ms
    }
    if (releaseMs != lastReleaseMs)
    {
        lastReleaseMs = releaseMs;
        const double releaseControl = clamp01 (std::log10 (std::max (releaseMs, 1.0f)) / 3.0);
        releaseCoefficient = coefficientFor (releaseControl * 1050.0 + 50.0, sampleRate); // 50..1100 ms
    }
    const double ratioControl = clamp01 ((ratio - 1.0) / 19.0);
    slope = 1.0 - 1.0 / (ratioControl * 16.0 + 4.0);
    const double thresholdControl = clamp01 (thresholdDbIn / -60.0);
    thresholdDb = thresholdControl * -60.0;
    kneeDb = thresholdControl * 12.0;
    kneeLow = thresholdDb - kneeDb * 0.5;
    kneeHigh = thresholdDb + kneeDb * 0.5;
}

float CompressorCore::sideChain (float s) noexcept
{
    // Two identical tone stages average to either one: one is run.
    const auto toned = static_cast<float> (tone.process (s));
    // The side-chain's bell sits at 0 dB, where it passes the signal unchanged: it is left out.
    return shelf.process (highPass.process (toned));
}

double CompressorCore::followLevel (double level) noexcept
{
    const double coefficient = envelope < level ? attackCoefficient : releaseCoefficient;
    envelope = level + (envelope - level) * coefficient;
    if (exactMath)
    {
        const double gainDb = gainDbFor (std::log (envelope) * 8.685889638065037);
        return gainDb < 0.0 ? std::pow (10.0, gainDb / 20.0) : 1.0;
    }
    // The level in float (relative error ~1e-7, a few 1e-7 dB) and the gain by fastDecibelsToGain (3e-7): the
    // output stays far inside 1e-5 of the exact computation.
    const double gainDb = gainDbFor (std::log (static_cast<float> (envelope)) * 8.685889638065037);
    return gainDb < 0.0 ? fastDecibelsToGain (static_cast<float> (gainDb)) : 1.0;
}

double CompressorCore::gainDbFor (double levelDb) const noexcept
{
    if (kneeDb > 0.0 && kneeLow < levelDb && levelDb < kneeHigh)
    {
        const double over = levelDb - kneeLow;
        return -slope * over * over / (2.0 * kneeDb);
    }
    return std::min ((thresholdDb - levelDb) * slope, 0.0);
}

double CompressorCore::detect (float s) noexcept { return followLevel (std::abs (sideChain (s))); }

float CompressorCore::shape (int channel, double gain, float s) noexcept
{
    const auto y = static_cast<double> (static_cast<float> (gain * saturate (s)));
    double* z = outputState[channel];
    const double out = outB0 * y + z[0];
    z[0] = z[1] - outA1 * out;
    z[1] = -outB0 * y - outA2 * out;
    return static_cast<float> (out);
}
