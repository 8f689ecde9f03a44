#include "VibratoModule.h"

void VibratoModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void VibratoModule::reset() noexcept {}
