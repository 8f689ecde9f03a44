#include "TremoloModule.h"

void TremoloModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void TremoloModule::reset() noexcept {}
