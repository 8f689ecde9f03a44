#include "VinylModule.h"

void VinylModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void VinylModule::reset() noexcept {}
