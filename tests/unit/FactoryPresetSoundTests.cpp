#include "FactoryPresetRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <set>
#include <vector>

// Every factory preset played over a drum loop and a held chord at 120 BPM: it must keep a usable level, never
// clip a -6 dBFS input, fold down to mono, repeat, and not click where a slice or cycle starts over.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int beatLength = 24000; // 120 BPM
constexpr int barLength = 4 * beatLength;
constexpr float inputPeak = 0.5f; // -6 dBFS
constexpr double pi = 3.141592653589793;

// Rows whose values are fixed as they stand; their sound is not ours to change.
const std::set<int> fixedRows{0, 1, 11, 21, 40, 92, 110, 250};

// Enough for the longest cycle (two bars) and one more; on the chord, for three more.
constexpr int sourceLength = 4 * barLength + 4096;
constexpr int chordLength = 8 * barLength + 4096;

void normalisePeak (juce::AudioBuffer<float>& buffer)
{
    const float peak = buffer.getMagnitude (0, buffer.getNumSamples());
    buffer.applyGain (inputPeak / peak);
}

/** Kicks on beats 1 and 3, snares on 2 and 4, hats on every sixteenth; the same on both channels. */
juce::AudioBuffer<float> drumLoop()
{
    juce::Random random (7);
    std::vector<float> noise ((size_t)sourceLength);
    for (auto& n : noise)
        n = random.nextFloat() * 2.0f - 1.0f;
    auto buffer = ProcessorHarness::makeSignal (
        2, sourceLength,
        [&] (int channel, int i)
        {
            if (channel == 1)
                return 0.0f;
            const int inBeat = i % beatLength;
            const int beat = i / beatLength;
            const double t = inBeat / sampleRate;
            const double tSixteenth = (i % (beatLength / 4)) / sampleRate;
            const double accent = (i % (beatLength / 2)) < beatLength / 4 ? 0.35 : 0.2;
            double y = accent * noise[(size_t)i] * std::exp (-tSixteenth / 0.03);
            if (beat % 2 == 0)
            {
                // A decaying sine gliding from 150 Hz down to 50 Hz.
                const double phase = 2.0 * pi * (50.0 * t + 100.0 * 0.03 * (1.0 - std::exp (-t / 0.03)));
                y += 0.7 * std::sin (phase) * std::exp (-t / 0.09);
            }
            else
            {
                y += (0.8 * noise[(size_t)((i * 7) % sourceLength)] + 0.3 * std::sin (2.0 * pi * 190.0 * t)) *
                     std::exp (-t / 0.1);
            }
            return (float)y;
        });
    buffer.copyFrom (1, 0, buffer, 0, 0, sourceLength);
    normalisePeak (buffer);
    return buffer;
}

/** An A minor chord played as a string section plays it: each note three voices a few cents apart (eight harmonics
    falling as 1/k), held from the first sample, starting together at zero crossings; the same on both channels. The
    voices drift apart and beat, so each cycle start meets a different waveform, as on a recorded chord. */
juce::AudioBuffer<float> ensembleChord()
{
    constexpr double detuneCents = 6.0;
    juce::AudioBuffer<float> buffer (2, chordLength);
    buffer.clear();
    for (const double note : {220.0, 261.63, 329.63, 440.0})
        for (const double cents : {-detuneCents, 0.0, detuneCents})
            for (int k = 1; k <= 8; ++k)
            {
                // A phasor turned by one complex product per sample, far cheaper than a sine per sample.
                const auto turn = std::polar (1.0, 2.0 * pi * k * note * std::pow (2.0, cents / 1200.0) / sampleRate);
                std::complex<double> phasor = 1.0;
                for (int i = 0; i < chordLength; ++i, phasor *= turn)
                    buffer.addSample (0, i, (float)(phasor.imag() / k));
            }
    buffer.copyFrom (1, 0, buffer, 0, 0, chordLength);
    normalisePeak (buffer);
    return buffer;
}

const juce::AudioBuffer<float>& drums()
{
    static const auto buffer = drumLoop();
    return buffer;
}

const juce::AudioBuffer<float>& chord()
{
    static const auto buffer = ensembleChord();
    return buffer;
}

/** The fourth difference |y[n] - 4 y[n-1] + 6 y[n-2] - 4 y[n-3] + y[n-4]| at its largest over both channels: tiny on
    a smooth waveform (a tone at frequency w in radians per sample is scaled by w^4), three times the height of a
    jump at one. */
float bend (const juce::AudioBuffer<float>& buffer, int n)
{
    float largest = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const float* y = buffer.getReadPointer (c, n - 4);
        largest = juce::jmax (largest, std::abs (y[4] - 4.0f * y[3] + 6.0f * y[2] - 4.0f * y[1] + y[0]));
    }
    return largest;
}

float largestBend (const juce::AudioBuffer<float>& buffer, int start, int end)
{
    float largest = 0.0f;
    for (int n = juce::jmax (4, start); n < juce::jmin (end, buffer.getNumSamples()); ++n)
        largest = juce::jmax (largest, bend (buffer, n));
    return largest;
}

/** The largest bend within `window` samples of a slice or cycle start (the first start, where playback begins,
    left out) and the largest elsewhere. */
struct Bends
{
    float atStarts = 0.0f;
    float elsewhere = 0.0f;
};

Bends measureBends (const PresetRender& render, int window)
{
    Bends bends;
    const int slice = juce::jmin (render.stutterLength, render.refreshLength);
    for (int n = 4; n < render.output.getNumSamples(); ++n)
    {
        const int position = n - render.latency;
        if (position < window)
            continue;
        const int inCycle = position % render.refreshLength;
        const int inSlice = inCycle % slice;
        const int distance = juce::jmin (inSlice, slice - inSlice, render.refreshLength - inCycle);
        auto& largest = distance <= window ? bends.atStarts : bends.elsewhere;
        largest = juce::jmax (largest, bend (render.output, n));
    }
    return bends;
}

struct Figures
{
    double levelDb, peakDb, monoLossDb;
};

/** Level after the first cycle against the plain repeat's over the same span, peak, and mono fold-down loss. */
Figures measure (const PresetRender& render, const PresetRender& plain)
{
    const int start = juce::jmin (render.refreshLength + render.latency, render.output.getNumSamples() - 1);
    const int end = juce::jmin (render.output.getNumSamples(), plain.output.getNumSamples() + render.latency);
    const double outputRms = rmsOver (render.output, start, end);
    return {decibels (outputRms / rmsOver (plain.output, start - render.latency, end - render.latency)),
            decibels (render.output.getMagnitude (0, end)),
            decibels (monoRmsOver (render.output, start, end) / juce::jmax (outputRms, 1.0e-9))};
}

// Limits, with their reasons:
// - level after the first cycle within -15..+3 dB of the plain repeat's (the same preset with every module's mix
//   at 0) over the same span: the modules may colour and shape, but must not leave a beat-aligned hit nearly silent
//   or jump far above the repeat they work on. The plain repeat is the reference, not the input, because repeating
//   a slice that starts on a hit is louder than the loop it came from by design;
// - peak at most 0 dBFS for a -6 dBFS input: 6 dB of headroom is what a mixed track leaves;
// - the mono fold-down at most 3 dB below the stereo level: fully decorrelated channels lose 3 dB, cancelling ones
//   more;
// - a slice shorter than the cycle, or the preset never repeats;
// - on the chord, no bend (fourth difference) within 64 samples of a slice or cycle start more than 1.5 times the
//   largest bend anywhere else in the output or in the input. The engine's own slice fades bring the signal to rest
//   there, so what shows is a sweep that jumps back (a reverb or delay mix, a drive, a tone, a flanger depth): clean
//   repeats measure 0.15..0.4 and such jumps 1.6..13. Slices shorter than two edge fades are a buzz by design and
//   are left out.
constexpr double lowestLevelDb = -15.0, highestLevelDb = 3.0, highestPeakDb = 0.0, largestMonoLossDb = 3.0;
constexpr float largestBendRatio = 1.5f;
constexpr int bendWindow = 64;

class FactoryPresetSound : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P (FactoryPresetSound, KeepsLevelPeakMonoAndRepeatWithoutClicks)
{
    const int row = GetParam();
    if (fixedRows.count (row) != 0)
        GTEST_SKIP() << "values fixed as they stand";
    SCOPED_TRACE (getFactoryPresetTable()[row].name);

    int cycle = 0; // from the drums, which play first
    for (const auto* input : {&drums(), &chord()})
    {
        const bool sustained = input == &chord();
        SCOPED_TRACE (sustained ? "held chord" : "drums");
        // The chord plays at least three cycle starts after the first: a sweep's jump back clicks in proportion to
        // the waveform it meets, and one start may meet a quiet moment of the beating voices.
        const int after = sustained ? juce::jmax (barLength, 3 * cycle) : barLength;
        const auto render = renderFactoryPreset (row, *input, after);
        cycle = render.refreshLength;
        const auto figures = measure (render, renderFactoryPreset (row, *input, after, false));
        EXPECT_GE (figures.levelDb, lowestLevelDb);
        EXPECT_LE (figures.levelDb, highestLevelDb);
        EXPECT_LE (figures.peakDb, highestPeakDb);
        EXPECT_GE (figures.monoLossDb, -largestMonoLossDb);
        EXPECT_LT (render.stutterLength, render.refreshLength) << "the slice never repeats";

        float ratio = 0.0f;
        if (sustained && render.stutterLength >= 2 * render.fadeLength)
        {
            const auto bends = measureBends (render, bendWindow);
            const float reference = juce::jmax (bends.elsewhere, largestBend (*input, 0, input->getNumSamples()));
            ratio = bends.atStarts / reference;
            EXPECT_LE (bends.atStarts, largestBendRatio * reference)
                << "a click where a slice or cycle starts: " << bends.atStarts / reference << " times the largest bend";
        }
        // KELVANE_PRESET_FIGURES=1 prints every preset's figures, for voicing presets.
        if (std::getenv ("KELVANE_PRESET_FIGURES") != nullptr)
            printf ("FIG %d %s level %.1f peak %.1f mono %.1f click %.2f\n", row + 1, sustained ? "chord" : "drums",
                    figures.levelDb, figures.peakDb, figures.monoLossDb, ratio);
    }
}

std::string presetTestName (const ::testing::TestParamInfo<int>& row)
{
    return "Preset" + std::to_string (row.param + 1);
}

INSTANTIATE_TEST_SUITE_P (EveryPreset, FactoryPresetSound, ::testing::Range (0, numFactoryPresets), presetTestName);
