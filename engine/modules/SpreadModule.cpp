#include "SpreadModule.h"

void SpreadModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void SpreadModule::reset() noexcept {}
