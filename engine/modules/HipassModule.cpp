#include "HipassModule.h"

void HipassModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void HipassModule::reset() noexcept {}
