#include "SidechainModule.h"

void SidechainModule::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    sampleRate = static_cast<float> (spec.sampleRate);
    reset();
}

void SidechainModule::reset() noexcept {}

float SidechainModule::processSample (float x, int, int, int, int, bool, int, int) noexcept { return x; }

void SidechainModule::setFollow (int mode) noexcept
{
    const float limited = static_cast<float> (juce::jlimit (0, 2, mode));
    if (static_cast<int> (limited) != frame.follow.get())
    {
        frame.follow.set (limited);
        reset();
    }
}
