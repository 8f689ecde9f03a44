#include "HipassModule.h"

void HipassModule::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void HipassModule::reset() noexcept {}

float HipassModule::processSample (float x, int, int, int, int, int) noexcept { return x; }
