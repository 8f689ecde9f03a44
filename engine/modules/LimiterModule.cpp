#include "LimiterModule.h"

void LimiterModule::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void LimiterModule::reset() noexcept {}

void LimiterModule::processBlock (juce::AudioBuffer<float>&, int, int, int, int) noexcept {}
