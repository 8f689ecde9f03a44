#include "CompressorModule.h"

void CompressorModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void CompressorModule::reset() noexcept {}
