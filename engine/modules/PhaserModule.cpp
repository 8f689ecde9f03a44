/*
 * Runs each channel through a feedback all-pass chain whose coefficient follows a raised-cosine
 * LFO. Channel 0 (or a negative index) adopts any new stage count, computes the left and right
 * coefficients, advances the LFO and runs the left chain; any other index reuses the right
 * coefficient stored then, so channel 0 must come first in each frame. setOrder may run on another
 * thread and only publishes the count through an atomic that the audio path reads at its next
 * frame.
 */
#include "modules/PhaserModule.h"

#include "frame/FrameRoadBodies.h"

#include "dsp/FastTrig.h"

namespace
{
constexpr float baseFrequency = 800.0f;
constexpr float feedbackAmount = 0.6f;
constexpr float rightPhaseOffset = 0.25f; // a quarter cycle
} // namespace

void PhaserModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate > 0.0 ? static_cast<float> (spec.sampleRate) : 44100.0f;
    stages = stageCount.load (std::memory_order_relaxed);
    reset();
}

void PhaserModule::reset() noexcept
{
    phase = 0.0f;
    rightCoefficient = 0.0f;
    left = {};
    right = {};
    gains.reset();
}

void PhaserModule::setOrder (float value) noexcept
{
    order.set (value);
    stageCount.store (juce::jlimit (1, maximumStages, static_cast<int> (order.get())), std::memory_order_relaxed);
}

void PhaserModule::takeStageCount() noexcept
{
    const int wanted = juce::jlimit (1, maximumStages, stageCount.load (std::memory_order_relaxed));
    // Only stages joining the chain are cleared; stages dropped by a smaller count keep their
    // state until they rejoin, when this loop clears them.
    for (int i = stages; i < wanted; ++i)
        left.state[(size_t)i] = right.state[(size_t)i] = 0.0f;
    stages = wanted;
}

float PhaserModule::coefficientAt (float cycles, float fmin, float span) const noexcept
{
    const float r = sampleRate;
    const float f =
        std::max (20.0f, fmin + span * (1.0f - std::cos (juce::MathConstants<float>::twoPi * cycles)) / 2.0f);
    // Capping the frequency at 0.49 of the rate keeps the tan argument below pi / 2.
    const float k = fastTan (std::min (0.49f * r, f) * juce::MathConstants<float>::pi / r);
    // (1 - k) / (1 + k) puts the stage's -90 degree point at f; (k - 1) / (k + 1) would put it at r / 2 - f.
    return (1.0f - k) / (1.0f + k);
}

float PhaserModule::Chain::process (float x, float a, int count) noexcept
{
    // Each stage is y[n] = -a x[n] + x[n-1] + a y[n-1] in one state word.
    float y = feedbackAmount * lastOutput + x;
    for (int i = 0; i < count; ++i)
    {
        const float u = state[(size_t)i] - a * y;
        state[(size_t)i] = u * a + y;
        y = u;
    }
    lastOutput = y;
    return y;
}

forcedinline float PhaserModule::effect (const FrameSample& s, int channel) noexcept
{
    float wet;
    if (channel <= 0)
    {
        takeStageCount();
        const float amount = juce::jlimit (0.0f, 1.0f, depth.sweep (s.f.t) * 0.01f);
        const float fmin = (1.0f - 0.9f * amount) * baseFrequency;
        // At depth 0 the span is 0, so the -90 degree point stays fixed at 800 Hz.
        const float span = (3.0f * amount + 1.0f) * baseFrequency - fmin; // at depth 1: 80 Hz to 3200 Hz
        const float a = coefficientAt (phase, fmin, span);
        float rightPhase = phase + rightPhaseOffset;
        if (rightPhase >= 1.0f)
            rightPhase -= 1.0f;
        rightCoefficient = coefficientAt (rightPhase, fmin, span);
        // At 1 Hz and 48000 Hz the LFO advances 1/48000 of a cycle per frame.
        phase += rate.sweep (s.f.t) / sampleRate;
        if (phase >= 1.0f)
            phase -= 1.0f;
        wet = left.process (s.xi, a, stages);
    }
    else
    {
        wet = right.process (s.xi, rightCoefficient, stages);
    }
    return s.gainOnMix (wet);
}

template class FrameRoads<PhaserModule>;
