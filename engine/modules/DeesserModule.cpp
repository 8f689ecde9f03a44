#include "modules/DeesserModule.h"

#include "frame/FrameRoadBodies.h"

namespace
{
// One sample of a channel (float), or of both side by side in lanes 0 and 1 (FloatLanes), through the band split
// of `bands` (a crossover, or a pair of them), the envelope follower and the high band's gain reduction.
template <typename T, typename Bands>
forcedinline T deessed (Bands& bands, T xi, T& envelope, T attack, T release, float thresholdLevel) noexcept
{
    T low, high;
    bands.split (xi, low, high);

    const T level = lanes::abs (high);
    envelope = (envelope - level) * lanes::select (envelope < level, attack, release) + level;

    // Below the threshold the bands pass at unity and sum back to the input. Above it the high band loses
    // 0.75 dB per dB of excess: 10^(0.75 (T - L) / 20) is (threshold / envelope)^0.75 as amplitudes.
    const T reduction = lanes::choose (
        envelope <= T (thresholdLevel), [] { return T (1.0f); },
        [&]
        {
            // x^0.75 as sqrt (x) * sqrt (sqrt (x)): two square roots cost far less than a power function.
            const T ratio = lanes::sqrt (thresholdLevel / envelope);
            return ratio * lanes::sqrt (ratio);
        });
    return low + reduction * high;
}
} // namespace

void DeesserModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    // Without a rate the crossover has no meaning: the module then passes audio through.
    numChannels = spec.sampleRate > 0.0 ? juce::jmin (2, static_cast<int> (spec.numChannels)) : 0;
    // At low rates the highest crossovers lie above the Nyquist frequency, where the filters would blow up.
    highestCrossover = sampleRate * 0.49f;
    if (numChannels == 0)
        return;

    for (auto& record : records)
    {
        record.bands.setSampleRate (spec.sampleRate);
        record.crossover = -1.0f;
        record.attackCoefficient = std::exp (-1.0f / (sampleRate * 0.0001f));
        record.releaseCoefficient = std::exp (-1.0f / (sampleRate * 0.01f));
    }
    frequencySmoother.reset (static_cast<int> (std::floor (spec.sampleRate * 0.05)));
    thresholdSmoother.reset (static_cast<int> (std::floor (spec.sampleRate * 0.02)));
    for (int c = 0; c < numChannels; ++c)
        setCrossover (c, frequency.start());
    reset();
}

void DeesserModule::reset() noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        auto& record = records[(size_t)c];
        record.bands.reset();
        record.envelope = 0.0f;
    }
    frequencySmoother.setCurrentAndTargetValue (frequency.start());
    thresholdSmoother.setCurrentAndTargetValue (threshold.start());
    lastRecord = 1;
}

void DeesserModule::setCrossover (int channel, float frequencyHz) noexcept
{
    if (channel < 0 || channel >= numChannels)
        return;
    frequencyHz = juce::jmin (frequencyHz, highestCrossover);
    auto& record = records[(size_t)channel];
    if (frequencyHz == record.crossover)
        return;
    record.crossover = frequencyHz;
    // Both channels' smoothers follow the same targets, so channel 1 usually asks for channel 0's crossover.
    const auto& other = records[(size_t)(1 - channel)];
    if (other.crossover == frequencyHz)
        record.bands.copyCutoff (other.bands);
    else
        record.bands.setCutoffFrequency (frequencyHz);
}

void DeesserModule::stepSmoothers (float frequencyHz, float thresholdDb) noexcept
{
    frequencySmoother.setTargetValue (frequencyHz);
    thresholdSmoother.setTargetValue (thresholdDb);
    smoothedCrossover = frequencySmoother.getNextValue();
    smoothedThreshold = thresholdSmoother.getNextValue();
}

float DeesserModule::wetSample (int channel, float xi) noexcept
{
    auto& record = records[(size_t)channel];
    setCrossover (channel, smoothedCrossover);

    return deessed (record.bands, xi, record.envelope, record.attackCoefficient, record.releaseCoefficient,
                    thresholdGain (smoothedThreshold));
}

forcedinline float DeesserModule::effect (const FrameSample& s, int channel) noexcept
{
    const int k = juce::jlimit (0, numChannels - 1, channel);
    if (k <= lastRecord)
        stepSmoothers (frequency.sweep (s.f.t), threshold.sweep (s.f.t));
    lastRecord = k;
    return s.gainOnMix (wetSample (k, s.xi));
}

DeesserModule::StereoState DeesserModule::stereoState (const ChainBlock&) noexcept
{
    return {LinkwitzRileyCrossover::Pair (records[0].bands, records[1].bands),
            FloatLanes::pair (records[0].envelope, records[1].envelope),
            FloatLanes::pair (records[0].attackCoefficient, records[1].attackCoefficient),
            FloatLanes::pair (records[0].releaseCoefficient, records[1].releaseCoefficient)};
}

void DeesserModule::keepStereoState (StereoState& state) noexcept
{
    state.bands.store();
    setCrossover (1, records[0].crossover);
    records[0].envelope = state.envelope.first();
    records[1].envelope = state.envelope.lane (1);
}

// Both channels side by side: the smoothers and the crossover's design once, then the two band splits, envelopes
// and gains in lanes 0 and 1, by the effect's operations.
forcedinline StereoSample DeesserModule::stereoEffect (const StereoFrameSample& s, StereoState& state) noexcept
{
    const FloatLanes xi = FloatLanes::pair (s.xi.left, s.xi.right);
    stepSmoothers (frequency.sweep (s.f.t), threshold.sweep (s.f.t));
    // Designed once for both channels; the right crossover takes the left one's design after the block.
    const float cutoff = juce::jmin (smoothedCrossover, highestCrossover);
    if (cutoff != records[0].crossover)
    {
        records[0].crossover = cutoff;
        records[0].bands.setCutoffFrequency (cutoff);
        state.bands.takeCoefficients (records[0].bands);
    }
    const FloatLanes wet =
        deessed (state.bands, xi, state.envelope, state.attack, state.release, thresholdGain (smoothedThreshold));
    const FloatLanes y = s.f.gainOnMix (xi, wet);
    lastRecord = 1;
    return {y.first(), y.lane (1)};
}

template class FrameRoads<DeesserModule>;
