#include "ReverbModule.h"

void ReverbShapeControl::store (float value, bool isEnd) noexcept
{
    const float limited = values.limit (value);
    if (std::isnan (limited) || std::abs (limited - (isEnd ? values.end() : values.start())) <= 0.001f)
        return;
    if (isEnd)
        values.setEnd (limited);
    else
        values.setStart (limited);
    needsRecompute.store (true, std::memory_order_release);
}

void ReverbModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void ReverbModule::reset() noexcept {}
