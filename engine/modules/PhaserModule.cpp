#include "PhaserModule.h"

void PhaserModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void PhaserModule::reset() noexcept {}

void PhaserModule::setOrder (float value) noexcept
{
    order.set (value);
    stageCount.store (juce::jlimit (1, 12, static_cast<int> (order.get())), std::memory_order_relaxed);
}
