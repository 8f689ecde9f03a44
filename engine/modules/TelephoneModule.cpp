#include "TelephoneModule.h"

void TelephoneModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void TelephoneModule::reset() noexcept {}
