#include "VinylModule.h"

void VinylModule::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void VinylModule::reset() noexcept {}
