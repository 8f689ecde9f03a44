#include "TremoloModule.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace
{
// The smoothing time is half the period, at most 250.001 ms: its exponent -2 pi / (time * rate) is
// -4 pi * max (speed, slowestSmoothingSpeed) / rate, with no division.
constexpr double slowestSmoothingSpeed = 1.0 / 0.500002;

// Frames whose gains are computed before they are applied to both channels.
constexpr int gainRun = 64;

// x = x * inGain; x = outGain * (x + mix * (wet * x - x)) for n samples, four at a time where the unit has them, in
// the same order of operations either way.
void applyGains (float* x, int n, const float* inGain, const float* outGain, const float* mix,
                 const float* wet) noexcept
{
    int k = 0;
#if defined(__SSE2__) || defined(_M_X64)
    for (; k + 4 <= n; k += 4)
    {
        const __m128 xi = _mm_mul_ps (_mm_loadu_ps (x + k), _mm_loadu_ps (inGain + k));
        const __m128 moved = _mm_sub_ps (_mm_mul_ps (_mm_loadu_ps (wet + k), xi), xi);
        const __m128 y = _mm_add_ps (xi, _mm_mul_ps (_mm_loadu_ps (mix + k), moved));
        _mm_storeu_ps (x + k, _mm_mul_ps (_mm_loadu_ps (outGain + k), y));
    }
#endif
    for (; k < n; ++k)
    {
        const float xi = x[k] * inGain[k];
        x[k] = outGain[k] * (xi + mix[k] * (wet[k] * xi - xi));
    }
}
} // namespace

void TremoloModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    rate = spec.sampleRate > 0.0 ? spec.sampleRate : 44100.0;
    sampleStep = 1.0 / rate;
    period = 1.0 / juce::jlimit (0.05, 50.0, static_cast<double> (speed.start()));
    offLevel = 1.0 - juce::jlimit (0.0, 1.0, static_cast<double> (depth.start()) * 0.01);
    reset();
}

void TremoloModule::reset() noexcept
{
    target = 1.0;
    phase = 0.0;
    coefficient = 0.0;
    smoothingExp.reset();
    smoothed = {0.004, 0.004};
    gains.reset();
}

void TremoloModule::advanceGate (float speedHz, float depthPercent) noexcept
{
    const double speedLimited = juce::jlimit (0.05, 50.0, static_cast<double> (speedHz));
    period = 1.0 / speedLimited;
    offLevel = 1.0 - juce::jlimit (0.0, 1.0, static_cast<double> (depthPercent) * 0.01);
    phase += sampleStep;
    while (phase >= period)
        phase -= period;
    target = phase < period - std::min (period * 0.5, 0.1) ? 1.0 : offLevel;
    coefficient = smoothingExp (-2.0 * juce::MathConstants<double>::twoPi * sampleStep *
                                std::max (speedLimited, slowestSmoothingSpeed));
}

float TremoloModule::processSampleInline (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                          int refreshLength) noexcept
{
    if (frame.follow.isInactive())
        return x;

    const auto [t, xi, m, gOut] = gains.at (frame, x, stutterPos, stutterLength, refreshPos, refreshLength);
    if (std::abs (m) < 0.001f)
        return gOut * xi;

    if (channel <= 0)
        advanceGate (speed.sweep (t), depth.sweep (t));

    const auto k = static_cast<size_t> (juce::jlimit (0, 1, channel));
    double g = (1.0 - coefficient) * target + coefficient * smoothed[k];
    if (std::abs (g) < std::numeric_limits<double>::min())
        g = 0.0;
    smoothed[k] = g;
    return gOut * (xi + m / 100.0f * (static_cast<float> (g) * xi - xi));
}

float TremoloModule::processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                    int refreshLength) noexcept
{
    return processSampleInline (x, channel, stutterPos, stutterLength, refreshPos, refreshLength);
}

void TremoloModule::processBlock (const ChainBlock& block) noexcept
{
    // Both channels of each frame with equal smoothed gains (as ever after a reset): one gate, one frame's values.
    if (block.firstChannel != 0 || block.numChannels != 2 || smoothed[0] != smoothed[1])
    {
        processFramesOf<&TremoloModule::processSampleInline> (*this, block);
        return;
    }
    if (frame.follow.isInactive())
        return;
    float* left = block.channels[0];
    float* right = block.channels[1];
    // The gate runs serially; the gains it gives are applied to both channels afterwards, several frames at once.
    float inGain[gainRun], outGain[gainRun], mix[gainRun], wet[gainRun];
    for (int start = 0; start < block.numSamples; start += gainRun)
    {
        const int count = std::min (gainRun, block.numSamples - start);
        for (int k = 0; k < count; ++k)
        {
            const int i = start + k;
            // At an input of 1 the input-gained sample is the input gain itself.
            const auto [t, gIn, m, gOut] = gains.at (frame, 1.0f, block.stutterPos[i], block.stutterLength[i],
                                                     block.refreshPos[i], block.refreshLength[i]);
            inGain[k] = gIn;
            outGain[k] = gOut;
            // A dry frame: mix 0 and a wet gain of 1 give gOut * xi exactly.
            if (std::abs (m) < 0.001f)
            {
                mix[k] = 0.0f;
                wet[k] = 1.0f;
                continue;
            }
            advanceGate (speed.sweep (t), depth.sweep (t));
            double g = (1.0 - coefficient) * target + coefficient * smoothed[0];
            if (std::abs (g) < std::numeric_limits<double>::min())
                g = 0.0;
            smoothed[0] = smoothed[1] = g;
            mix[k] = m / 100.0f;
            wet[k] = static_cast<float> (g);
        }
        applyGains (left + start, count, inGain, outGain, mix, wet);
        applyGains (right + start, count, inGain, outGain, mix, wet);
    }
}
