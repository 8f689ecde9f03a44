#include "DeesserModule.h"

void DeesserModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    // Without a rate the crossover has no meaning: the module then passes audio through.
    numChannels = spec.sampleRate > 0.0 ? juce::jmin (2, static_cast<int> (spec.numChannels)) : 0;
    if (numChannels == 0)
        return;

    for (auto& record : records)
    {
        record.bands.setSampleRate (spec.sampleRate);
        record.crossover = -1.0f;
        record.frequencySmoother.reset (static_cast<int> (std::floor (spec.sampleRate * 0.05)));
        record.thresholdSmoother.reset (static_cast<int> (std::floor (spec.sampleRate * 0.02)));
        record.attackCoefficient = std::exp (-1.0f / (sampleRate * 0.0001f));
        record.releaseCoefficient = std::exp (-1.0f / (sampleRate * 0.01f));
    }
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
        record.frequencySmoother.setCurrentAndTargetValue (frequency.start());
        record.thresholdSmoother.setCurrentAndTargetValue (threshold.start());
    }
}

void DeesserModule::setCrossover (int channel, float frequencyHz) noexcept
{
    if (channel < 0 || channel >= numChannels)
        return;
    // At low rates the highest crossovers lie above the Nyquist frequency, where the filters would blow up.
    frequencyHz = juce::jmin (frequencyHz, sampleRate * 0.49f);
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

float DeesserModule::wetSample (int channel, float xi, float frequencyHz, float thresholdDb) noexcept
{
    auto& record = records[(size_t)channel];
    record.frequencySmoother.setTargetValue (frequencyHz);
    record.thresholdSmoother.setTargetValue (thresholdDb);
    const float crossover = record.frequencySmoother.getNextValue();
    const float smoothedThreshold = record.thresholdSmoother.getNextValue();
    setCrossover (channel, crossover);

    float low = 0.0f, high = 0.0f;
    record.bands.processSample (xi, low, high);

    const float level = std::abs (high);
    const float coefficient = record.envelope < level ? record.attackCoefficient : record.releaseCoefficient;
    record.envelope = (record.envelope - level) * coefficient + level;

    // Below the threshold the bands pass at unity and sum back to the input. Above it the high band loses
    // 0.75 dB per dB of excess: 10^(0.75 (T - L) / 20) is (threshold / envelope)^0.75 as amplitudes.
    const float thresholdLevel = thresholdGain (smoothedThreshold);
    if (record.envelope <= thresholdLevel)
        return low + high;
    // x^0.75 as sqrt (x) * sqrt (sqrt (x)): two square roots cost far less than a power function.
    const float ratio = std::sqrt (thresholdLevel / record.envelope);
    return low + ratio * std::sqrt (ratio) * high;
}

float DeesserModule::processSampleInline (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                          int refreshLength) noexcept
{
    if (frame.follow.isInactive() || numChannels < 1)
        return x;
    const auto [t, xi, m, gOut] = frameGains.at (frame, x, stutterPos, stutterLength, refreshPos, refreshLength);
    if (std::abs (m) < 0.001f)
        return xi * gOut;
    const float wet =
        wetSample (juce::jlimit (0, numChannels - 1, channel), xi, frequency.sweep (t), threshold.sweep (t));
    return gOut * (xi + (m / 100.0f) * (wet - xi));
}

float DeesserModule::processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                    int refreshLength) noexcept
{
    return processSampleInline (x, channel, stutterPos, stutterLength, refreshPos, refreshLength);
}

void DeesserModule::processBlock (const ChainBlock& block) noexcept
{
    processFramesOf<&DeesserModule::processSampleInline> (*this, block);
}
