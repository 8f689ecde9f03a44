#include "PhaserModule.h"

void PhaserModule::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void PhaserModule::reset() noexcept {}

float PhaserModule::processSample (float x, int, int, int, int, int) noexcept { return x; }

void PhaserModule::setOrder (float value) noexcept
{
    order.set (value);
    stageCount.store (juce::jlimit (1, 12, static_cast<int> (order.get())), std::memory_order_relaxed);
}
