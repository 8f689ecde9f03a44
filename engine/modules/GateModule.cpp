#include "GateModule.h"

void GateModule::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void GateModule::reset() noexcept {}

float GateModule::processSample (float x, int, int, int, int, int) noexcept { return x; }
