#include "DistortionModule.h"

void DistortionModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void DistortionModule::reset() noexcept {}
