#include "DistortionModule.h"

void DistortionModule::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void DistortionModule::reset() noexcept {}

float DistortionModule::processSample (float x, int, int, int, int, int) noexcept { return x; }
