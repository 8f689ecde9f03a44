#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

// Measurements of what a module does to a sine: its level, the distortion it adds and the largest step between
// neighbouring samples.

/** `frames` samples of a sine of `frequency` at `amplitude`, starting at phase 0. */
inline std::vector<float> sineWave (double frequency, float amplitude, double rate, int frames)
{
    std::vector<float> x ((size_t)frames);
    for (int i = 0; i < frames; ++i)
        x[(size_t)i] = amplitude * (float)std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate);
    return x;
}

/** Channel 0's output of `module` for `x` fed to channels 0 and 1, frame by frame; the slice and the cycle never
    wrap. */
template <typename Module> std::vector<float> throughModule (Module& module, const std::vector<float>& x)
{
    const int cycle = 1 << 30;
    std::vector<float> out (x.size());
    for (int i = 0; i < (int)x.size(); ++i)
    {
        out[(size_t)i] = module.processSample (x[(size_t)i], 0, i, cycle, i, cycle);
        module.processSample (x[(size_t)i], 1, i, cycle, i, cycle);
    }
    return out;
}

/** Level and distortion of `y` from sample `from` to the end, which must span whole periods of the sine. */
struct SineMeasure
{
    /** RMS level without DC, in dB relative to an RMS of 1. */
    double levelDb;
    /** Everything but the sine of `frequency` (DC left out), relative to that sine, in dB. */
    double distortionDb;
};

/** Measures `y` against a sine of `frequency` at `rate` from sample `from` on. */
inline SineMeasure measureSine (const std::vector<float>& y, double frequency, double rate, size_t from)
{
    const double n = (double)(y.size() - from);
    double mean = 0.0;
    for (size_t i = from; i < y.size(); ++i)
        mean += y[i];
    mean /= n;
    double total = 0.0, re = 0.0, im = 0.0;
    for (size_t i = from; i < y.size(); ++i)
    {
        const double v = y[i] - mean, phase = juce::MathConstants<double>::twoPi * frequency * (double)i / rate;
        total += v * v;
        re += v * std::cos (phase);
        im += v * std::sin (phase);
    }
    const double fundamental = 2.0 * (re * re + im * im) / (n * n); // mean power of the fitted sine
    const double rest = std::max (total / n - fundamental, 1.0e-30);
    return {10.0 * std::log10 (total / n), 10.0 * std::log10 (rest / fundamental)};
}

/** The largest magnitude of the difference between neighbouring samples of `y`. */
inline float largestStep (const std::vector<float>& y)
{
    float largest = 0.0f;
    for (size_t i = 1; i < y.size(); ++i)
        largest = std::max (largest, std::abs (y[i] - y[i - 1]));
    return largest;
}
