#include "FlangerModule.h"

void FlangerModule::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void FlangerModule::reset() noexcept {}

float FlangerModule::processSample (float x, int, int, int, int, int) noexcept { return x; }

void FlangerModule::updateRate() noexcept {}
