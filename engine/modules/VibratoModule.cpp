#include "modules/VibratoModule.h"

#include "frame/FrameRoadBodies.h"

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

forcedinline float VibratoModule::delayAt (float depthPercent) noexcept
{
    const float d = (sine.at (phase) + 1.0f) * 0.5f * (depthPercent * 0.01f * 50.0f) / 1000.0f * sampleRate;
    return juce::jlimit (0.0f, static_cast<float> (bufferLength - 2), d);
}

forcedinline float VibratoModule::writeAndRead (float* data, float xi, float delay) noexcept
{
    // The current sample is written before the read, so a delay below one sample blends it with the previous one
    // (a delay of 0 is the input itself) instead of reaching the slot about to be overwritten.
    data[writeIndex] = xi;
    // Whole and fractional parts kept apart: the index alone would cost the fraction its precision in float. The
    // delay is not negative, so truncation is its floor.
    const float whole = static_cast<float> (static_cast<int> (delay));
    const float below = delay - whole;
    int i = writeIndex - static_cast<int> (whole) - (below > 0.0f ? 1 : 0);
    if (i < 0)
        i += bufferLength;
    const int j = i + 1 < bufferLength ? i + 1 : 0;
    const float fraction = below > 0.0f ? 1.0f - below : 0.0f;
    return (1.0f - fraction) * data[i] + fraction * data[j];
}

forcedinline void VibratoModule::advance (float rateHz) noexcept
{
    phase += juce::jlimit (0.01f, 50.0f, rateHz) * juce::MathConstants<float>::twoPi / sampleRate;
    if (phase > juce::MathConstants<float>::twoPi)
        phase -= juce::MathConstants<float>::twoPi;
    writeIndex = writeIndex + 1 < bufferLength ? writeIndex + 1 : 0;
}

forcedinline float VibratoModule::effect (const FrameSample& s, int channel) noexcept
{
    if (bufferLength < 2)
        return s.f.gOut * s.xi; // not prepared: no delay to read

    const float wet =
        writeAndRead (buffer.getWritePointer (juce::jlimit (0, 1, channel)), s.xi, delayAt (depth.sweep (s.f.t)));
    if (channel == 0)
        advance (rate.sweep (s.f.t));
    return s.gainOnWet (wet);
}

// The controls swept once: channel 0 reads, then the oscillator and the write index move on, then channel 1 reads,
// as the effect's two calls do.
forcedinline StereoSample VibratoModule::stereoEffect (const StereoFrameSample& s, Lines& lines) noexcept
{
    const float depthPercent = depth.sweep (s.f.t);
    const float wetL = writeAndRead (lines.left, s.xi.left, delayAt (depthPercent));
    advance (rate.sweep (s.f.t));
    const float wetR = writeAndRead (lines.right, s.xi.right, delayAt (depthPercent));
    return {s.f.gainOnWet (s.xi.left, wetL), s.f.gainOnWet (s.xi.right, wetR)};
}

template class FrameRoads<VibratoModule, MixOffPass::throughInputGain>;
