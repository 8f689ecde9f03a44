#include "ExciterModule.h"

void ExciterModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void ExciterModule::reset() noexcept {}
