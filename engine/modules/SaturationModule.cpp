#include "SaturationModule.h"

void SaturationModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void SaturationModule::reset() noexcept {}
