#include "modules/LofiModule.h"

void LofiModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (spec.numChannels == 0 || spec.maximumBlockSize == 0)
        return;
    sampleRate = static_cast<float> (spec.sampleRate);
    numChannels = juce::jmin (2, static_cast<int> (spec.numChannels));
}

void LofiModule::reset() noexcept {}

float LofiModule::processSampleInline (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                       int refreshLength) noexcept
{
    if (frame.follow.isInactive() || channel < 0 || channel >= numChannels || !(sampleRate > 0.0f))
        return x;
    const auto f = frameGains.valuesAt (frame, {stutterPos, stutterLength, refreshPos, refreshLength});
    if (f.mixOff())
        return x * f.gOut; // the dry part is the ungained input, but the output gain acts on both

    const float keep = juce::jlimit (0.05f, 1.0f, (100.0f - degrade.sweep (f.t)) / 100.0f);
    float v = x * f.gIn;

    // A new sample every trunc (1 / keep) + 1 samples: the countdown runs down to 0, then the next one is taken.
    if (keep < 0.99f)
    {
        auto& state = channels[(size_t)channel];
        if (state.countdown > 0)
        {
            --state.countdown;
        }
        else
        {
            state.held = v;
            state.countdown = juce::jmax (1, static_cast<int> (1.0f / keep));
        }
        v = state.held;
    }

    const float mm = juce::jlimit (0.0f, 1.0f, f.mixFraction());
    return ((1.0f - mm) * x + mm * v) * f.gOut;
}

float LofiModule::processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                 int refreshLength) noexcept
{
    return processSampleInline (x, channel, stutterPos, stutterLength, refreshPos, refreshLength);
}

void LofiModule::processBlock (const ChainBlock& block) noexcept
{
    processFramesOf<&LofiModule::processSampleInline> (*this, block);
}
