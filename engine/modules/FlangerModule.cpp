#include "FlangerModule.h"

void FlangerModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void FlangerModule::reset() noexcept {}

void FlangerModule::updateRate() noexcept {}
