#include "VibratoModule.h"

void VibratoModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    const int length = static_cast<int> (spec.maximumBlockSize) + static_cast<int> (spec.sampleRate);
    if (length != bufferLength || buffer.getNumChannels() != 2)
    {
        bufferLength = std::max (length, 2);
        buffer.setSize (2, bufferLength);
    }
    reset();
}

void VibratoModule::reset() noexcept
{
    buffer.clear();
    writeIndex = 0;
    phase = 0.0f;
    sine.reset();
    gains.reset();
}

float VibratoModule::processSampleInline (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                          int refreshLength) noexcept
{
    if (frame.follow.isInactive())
        return x;

    const auto [t, xi, m, gOut] = gains.at (frame, x, stutterPos, stutterLength, refreshPos, refreshLength);
    if (std::abs (m) < 0.001f)
        return xi; // the output gain acts on the wet part only
    if (bufferLength < 2)
        return gOut * xi;

    const float lfoRate = juce::jlimit (0.01f, 50.0f, rate.sweep (t));
    const float d = (sine.at (phase) + 1.0f) * 0.5f * (depth.sweep (t) * 0.01f * 50.0f) / 1000.0f * sampleRate;
    const float delay = juce::jlimit (0.0f, static_cast<float> (bufferLength - 2), d);

    // The current sample is written before the read, so a delay below one sample blends it with the previous one
    // (a delay of 0 is the input itself) instead of reaching the slot about to be overwritten.
    float* data = buffer.getWritePointer (juce::jlimit (0, 1, channel));
    data[writeIndex] = xi;
    // Whole and fractional parts kept apart: the index alone would cost the fraction its precision in float.
    const float whole = std::floor (delay);
    const float below = delay - whole;
    int i = writeIndex - static_cast<int> (whole) - (below > 0.0f ? 1 : 0);
    if (i < 0)
        i += bufferLength;
    const int j = i + 1 < bufferLength ? i + 1 : 0;
    const float fraction = below > 0.0f ? 1.0f - below : 0.0f;
    const float wet = (1.0f - fraction) * data[i] + fraction * data[j];

    if (channel == 0)
    {
        phase += lfoRate * juce::MathConstants<float>::twoPi / sampleRate;
        if (phase > juce::MathConstants<float>::twoPi)
            phase -= juce::MathConstants<float>::twoPi;
        writeIndex = writeIndex + 1 < bufferLength ? writeIndex + 1 : 0;
    }
    return xi + m / 100.0f * (gOut * wet - xi);
}

float VibratoModule::processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                    int refreshLength) noexcept
{
    return processSampleInline (x, channel, stutterPos, stutterLength, refreshPos, refreshLength);
}

void VibratoModule::processBlock (const ChainBlock& block) noexcept
{
    processFramesOf<&VibratoModule::processSampleInline> (*this, block);
}
