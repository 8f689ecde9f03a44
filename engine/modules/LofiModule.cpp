/*
 * Holds each channel's input for several samples to lower its effective rate, with the hold length
 * set per sample by the swept degrade, then mixes the held value with the ungained dry input
 * before the output gain.
 */
#include "modules/LofiModule.h"

#include "frame/FrameRoadBodies.h"

void LofiModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (spec.numChannels == 0 || spec.maximumBlockSize == 0)
        return;
    sampleRate = static_cast<float> (spec.sampleRate);
    numChannels = juce::jmin (2, static_cast<int> (spec.numChannels));
}

void LofiModule::reset() noexcept {}

forcedinline float LofiModule::effect (const FrameSample& s, int channel) noexcept
{
    // Degrade 75 gives keep 0.25, so the held value is renewed every 5 samples; below degrade 1
    // the hold is skipped and the countdown left as is.
    const float keep = juce::jlimit (0.05f, 1.0f, (100.0f - degrade.sweep (s.f.t)) / 100.0f);
    float v = s.xi;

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

    const float mm = juce::jlimit (0.0f, 1.0f, s.f.mixFraction());
    return ((1.0f - mm) * s.x + mm * v) * s.f.gOut;
}

template class FrameRoads<LofiModule, MixOffPass::throughOutputGain>;
