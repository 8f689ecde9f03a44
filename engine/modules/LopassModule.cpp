#include "LopassModule.h"

void LopassModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void LopassModule::reset() noexcept {}
