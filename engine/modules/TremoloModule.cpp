#include "TremoloModule.h"

namespace
{
// e^x; a sweeping speed asks for one every sample, nearly always with |x| below 0.1 (a period of 10 ms or more at
// 8 kHz and above), where eight terms of the series are within 3e-13 of it.
double smallExp (double x) noexcept
{
    if (std::abs (x) > 0.1)
        return std::exp (x);
    // Horner's rule with the factorials' reciprocals: multiplications only, no division on the chain.
    double sum = 1.0 / 5040.0;
    for (const double c : {1.0 / 720.0, 1.0 / 120.0, 1.0 / 24.0, 1.0 / 6.0, 0.5, 1.0, 1.0})
        sum = sum * x + c;
    return sum;
}
} // namespace

void TremoloModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    rate = spec.sampleRate > 0.0 ? spec.sampleRate : 44100.0;
    period = 1.0 / juce::jlimit (0.05, 50.0, static_cast<double> (speed.start()));
    offLevel = 1.0 - juce::jlimit (0.0, 1.0, static_cast<double> (depth.start()) * 0.01);
    reset();
}

void TremoloModule::reset() noexcept
{
    target = 1.0;
    phase = 0.0;
    coefficient = 0.0;
    coefficientPeriod = -1.0;
    smoothed = {0.004, 0.004};
    gains.reset();
}

void TremoloModule::advanceGate (float speedHz, float depthPercent) noexcept
{
    period = 1.0 / juce::jlimit (0.05, 50.0, static_cast<double> (speedHz));
    offLevel = 1.0 - juce::jlimit (0.0, 1.0, static_cast<double> (depthPercent) / 100.0);
    phase += 1.0 / rate;
    while (phase >= period)
        phase -= period;
    target = phase < period - std::min (period * 0.5, 0.1) ? 1.0 : offLevel;
    // The smoothing time depends on the period alone: a held speed costs no exp.
    if (period != coefficientPeriod)
    {
        coefficientPeriod = period;
        coefficient =
            smallExp (-juce::MathConstants<double>::twoPi / (std::min (period * 500.0, 250.001) * 0.001 * rate));
    }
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
    for (int i = 0; i < block.numSamples; ++i)
    {
        // At an input of 1 the input-gained sample is the input gain itself.
        const auto [t, gIn, m, gOut] = gains.at (frame, 1.0f, block.stutterPos[i], block.stutterLength[i],
                                                 block.refreshPos[i], block.refreshLength[i]);
        const float xl = left[i] * gIn, xr = right[i] * gIn;
        if (std::abs (m) < 0.001f)
        {
            left[i] = gOut * xl;
            right[i] = gOut * xr;
            continue;
        }
        advanceGate (speed.sweep (t), depth.sweep (t));
        double g = (1.0 - coefficient) * target + coefficient * smoothed[0];
        if (std::abs (g) < std::numeric_limits<double>::min())
            g = 0.0;
        smoothed[0] = smoothed[1] = g;
        const float wet = static_cast<float> (g);
        left[i] = gOut * (xl + m / 100.0f * (wet * xl - xl));
        right[i] = gOut * (xr + m / 100.0f * (wet * xr - xr));
    }
}
