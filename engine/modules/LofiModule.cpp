#include "LofiModule.h"

void LofiModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void LofiModule::reset() noexcept {}
