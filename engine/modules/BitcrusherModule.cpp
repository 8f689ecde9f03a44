#include "BitcrusherModule.h"

void BitcrusherModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void BitcrusherModule::reset() noexcept {}
