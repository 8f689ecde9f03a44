#pragma once

#include "FactoryPresets.h"
#include "ParameterTable.h"
#include "ProcessorHarness.h"

#include <cmath>

/** What one factory preset made of a signal, with the cycle it ran on. */
struct PresetRender
{
    juce::AudioBuffer<float> output;
    int stutterLength = 0;
    int refreshLength = 0;
    int fadeLength = 0; // samples of the engine's slice-edge fades
    int latency = 0;    // samples the output lags the cycle positions by
};

/** Loads factory preset `row` into a fresh processor as the preset bar does (its text replaces the parameter
    state), then plays the start of `source` through it from the start of the transport at 120 BPM in 512-sample
    blocks: the first refresh cycle, then at least one more cycle and `minimumAfterFirstCycle` samples (or all of
    `source` if shorter). With `modulesOn` false every module's mix is set to 0, leaving the plain repeat. */
inline PresetRender renderFactoryPreset (int row, const juce::AudioBuffer<float>& source, int minimumAfterFirstCycle,
                                         bool modulesOn = true, double sampleRate = 48000.0)
{
    ProcessorHarness harness (sampleRate, 512, source.getNumChannels());
    const auto& record = getFactoryPresetTable()[row];
    auto xml = juce::parseXML (juce::String::fromUTF8 (record.xmlText, record.xmlSize));
    harness.processor.replaceStateTree (juce::ValueTree::fromXml (*xml));
    if (!modulesOn)
        for (const auto& info : parameterTable)
            if (info.module >= 0 &&
                (juce::String (info.id).endsWith ("Mix") || juce::String (info.id).endsWith ("MixRange")))
                harness.set (info.id, 0.0f);
    harness.processor.prepareToPlay (sampleRate, harness.blockSize);
    harness.processor.stutterEngine.activatePendingModules();

    PresetRender render;
    render.stutterLength = harness.processor.stutterEngine.getStutterLength();
    render.refreshLength = harness.processor.stutterEngine.getRefreshLength();
    render.fadeLength = harness.processor.stutterEngine.getFadeLength();
    render.latency = harness.processor.getLatencySamples();
    const int after = juce::jmax (render.refreshLength, minimumAfterFirstCycle);
    const int length = juce::jmin (source.getNumSamples(), render.refreshLength + render.latency + after);
    render.output.setSize (source.getNumChannels(), length);
    for (int c = 0; c < source.getNumChannels(); ++c)
        render.output.copyFrom (c, 0, source, c, 0, length);
    harness.render (render.output);
    return render;
}

/** RMS of all channels of a buffer together over samples [start, end). */
inline double rmsOver (const juce::AudioBuffer<float>& buffer, int start, int end)
{
    double sum = 0.0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = start; i < end; ++i)
            sum += (double)buffer.getSample (c, i) * buffer.getSample (c, i);
    return std::sqrt (sum / juce::jmax (1, buffer.getNumChannels() * (end - start)));
}

/** RMS of the mono fold-down (L + R) / 2 of a stereo buffer over samples [start, end). */
inline double monoRmsOver (const juce::AudioBuffer<float>& buffer, int start, int end)
{
    double sum = 0.0;
    for (int i = start; i < end; ++i)
    {
        const double mid = 0.5 * ((double)buffer.getSample (0, i) + buffer.getSample (1, i));
        sum += mid * mid;
    }
    return std::sqrt (sum / juce::jmax (1, end - start));
}

/** A level ratio in dB, with silence at -180 dB. */
inline double decibels (double ratio) { return 20.0 * std::log10 (juce::jmax (ratio, 1.0e-9)); }
