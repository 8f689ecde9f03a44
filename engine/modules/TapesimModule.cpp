#include "TapesimModule.h"

void TapesimModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void TapesimModule::reset() noexcept {}
