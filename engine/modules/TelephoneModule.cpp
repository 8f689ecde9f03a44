#include "TelephoneModule.h"

void TelephoneModule::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void TelephoneModule::reset() noexcept {}

float TelephoneModule::processSample (float x, int, int, int, int, int) noexcept { return x; }
