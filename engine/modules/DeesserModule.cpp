#include "DeesserModule.h"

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
    const int k = juce::jlimit (0, numChannels - 1, channel);
    if (k <= lastRecord)
        stepSmoothers (frequency.sweep (t), threshold.sweep (t));
    lastRecord = k;
    const float wet = wetSample (k, xi);
    return gOut * (xi + (m / 100.0f) * (wet - xi));
}

float DeesserModule::processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                    int refreshLength) noexcept
{
    return processSampleInline (x, channel, stutterPos, stutterLength, refreshPos, refreshLength);
}

void DeesserModule::processBlock (const ChainBlock& block) noexcept
{
    if (block.firstChannel != 0 || block.numChannels != 2 || numChannels != 2)
    {
        processFramesOf<&DeesserModule::processSampleInline> (*this, block);
        return;
    }
    // Frame by frame, both channels side by side: the frame's values, the smoothers and the crossover's design
    // once, then the two band splits, envelopes and gains in the lanes of SSE2 registers. The operations per
    // channel are processSample's, so both roads give the same samples.
    float* left = block.channels[0];
    float* right = block.channels[1];
    LinkwitzRileyCrossover::Pair bands (records[0].bands, records[1].bands);
    __m128 envelope = _mm_setr_ps (records[0].envelope, records[1].envelope, 0.0f, 0.0f);
    const __m128 attack = _mm_setr_ps (records[0].attackCoefficient, records[1].attackCoefficient, 0.0f, 0.0f);
    const __m128 release = _mm_setr_ps (records[0].releaseCoefficient, records[1].releaseCoefficient, 0.0f, 0.0f);
    const __m128 signBit = _mm_set1_ps (-0.0f);
    const __m128 one = _mm_set1_ps (1.0f);
    for (int i = 0; i < block.numSamples; ++i)
    {
        if (frame.follow.isInactive())
            break;
        // At an input of 1 the input-gained sample is the input gain itself.
        const auto f = frameGains.at (frame, 1.0f, block.stutterPos[i], block.stutterLength[i], block.refreshPos[i],
                                      block.refreshLength[i]);
        const __m128 xi = _mm_mul_ps (_mm_setr_ps (left[i], right[i], 0.0f, 0.0f), _mm_set1_ps (f.xi));
        const __m128 gOut = _mm_set1_ps (f.gOut);
        alignas (16) float out[4];
        if (std::abs (f.m) < 0.001f)
        {
            _mm_store_ps (out, _mm_mul_ps (xi, gOut));
            left[i] = out[0];
            right[i] = out[1];
            continue;
        }
        stepSmoothers (frequency.sweep (f.t), threshold.sweep (f.t));
        // Designed once for both channels; the right crossover takes the left one's design after the block.
        const float cutoff = juce::jmin (smoothedCrossover, highestCrossover);
        if (cutoff != records[0].crossover)
        {
            records[0].crossover = cutoff;
            records[0].bands.setCutoffFrequency (cutoff);
            bands.takeCoefficients (records[0].bands);
        }

        const __m128 split = bands.process (xi);
        const __m128 high = _mm_movehl_ps (split, split);
        const __m128 level = _mm_andnot_ps (signBit, high);
        const __m128 rising = _mm_cmplt_ps (envelope, level);
        const __m128 coefficient = _mm_or_ps (_mm_and_ps (rising, attack), _mm_andnot_ps (rising, release));
        envelope = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (envelope, level), coefficient), level);

        const __m128 thresholdLevel = _mm_set1_ps (thresholdGain (smoothedThreshold));
        const __m128 below = _mm_cmple_ps (envelope, thresholdLevel);
        const __m128 ratio = _mm_sqrt_ps (_mm_div_ps (thresholdLevel, envelope));
        const __m128 reduction =
            _mm_or_ps (_mm_and_ps (below, one), _mm_andnot_ps (below, _mm_mul_ps (ratio, _mm_sqrt_ps (ratio))));
        const __m128 wet = _mm_add_ps (split, _mm_mul_ps (reduction, high));
        const __m128 mix = _mm_set1_ps (f.m / 100.0f);
        _mm_store_ps (out, _mm_mul_ps (gOut, _mm_add_ps (xi, _mm_mul_ps (mix, _mm_sub_ps (wet, xi)))));
        left[i] = out[0];
        right[i] = out[1];
        lastRecord = 1;
    }
    bands.store();
    setCrossover (1, records[0].crossover);
    alignas (16) float kept[4];
    _mm_store_ps (kept, envelope);
    records[0].envelope = kept[0];
    records[1].envelope = kept[1];
}
