#include "DelayModule.h"

void DelayModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void DelayModule::reset() noexcept {}
