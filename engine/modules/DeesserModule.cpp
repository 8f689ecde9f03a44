#include "DeesserModule.h"

void DeesserModule::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void DeesserModule::reset() noexcept {}

float DeesserModule::processSample (float x, int, int, int, int, int) noexcept { return x; }
