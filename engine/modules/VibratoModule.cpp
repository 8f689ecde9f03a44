#include "VibratoModule.h"

void VibratoModule::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void VibratoModule::reset() noexcept {}
