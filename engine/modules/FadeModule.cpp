#include "FadeModule.h"

void FadeModule::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void FadeModule::reset() noexcept {}

float FadeModule::processSample (float x, int, int, int, int) noexcept { return x; }
