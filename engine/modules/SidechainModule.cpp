#include "SidechainModule.h"

#include "KelvaneData.h"
#include "SegmentFades.h"

SidechainModule::SidechainModule()
{
    const std::array<std::pair<const char*, int>, numShapes> resources{{
        {KelvaneData::Classic_wav, KelvaneData::Classic_wavSize},
        {KelvaneData::Punch_wav, KelvaneData::Punch_wavSize},
        {KelvaneData::Quick_wav, KelvaneData::Quick_wavSize},
        {KelvaneData::Short_wav, KelvaneData::Short_wavSize},
        {KelvaneData::Shorter_wav, KelvaneData::Shorter_wavSize},
        {KelvaneData::Tight_wav, KelvaneData::Tight_wavSize},
        {KelvaneData::Tighter_wav, KelvaneData::Tighter_wavSize},
    }};
    for (size_t i = 0; i < resources.size(); ++i)
        loadShape (resources[i].first, (size_t)resources[i].second, shapes[i]);
}

void SidechainModule::loadShape (const void* data, size_t numBytes, juce::AudioBuffer<float>& buffer)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (data, numBytes, false), true));
    if (reader == nullptr || reader->lengthInSamples < 1)
    {
        buffer.setSize (1, 1);
        buffer.clear();
        return;
    }
    const auto length = static_cast<int> (reader->lengthInSamples);
    buffer.setSize (static_cast<int> (reader->numChannels), length);
    reader->read (&buffer, 0, length, 0, true, true);
}

void SidechainModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    numChannels = static_cast<int> (spec.numChannels);
    fadeLength = juce::jmax (1, static_cast<int> (spec.sampleRate * 0.01));

    const int rampSteps = static_cast<int> (std::floor (spec.sampleRate * 0.05));
    for (auto* smoother : {&mixSmoother, &volumeSmoother, &inputSmoother, &outputSmoother})
        smoother->reset (rampSteps);
    mixSmoother.setCurrentAndTargetValue (0.0f);
    volumeSmoother.setCurrentAndTargetValue (-60.1f);
    inputSmoother.setCurrentAndTargetValue (0.0f);
    outputSmoother.setCurrentAndTargetValue (0.0f);
    reset();
}

void SidechainModule::reset() noexcept
{
    if (sampleRate <= 0.0f)
        return;
    mixSmoother.setCurrentAndTargetValue (frame.mix.start());
    volumeSmoother.setCurrentAndTargetValue (volume.start());
    inputSmoother.setCurrentAndTargetValue (frame.inputGain.start());
    outputSmoother.setCurrentAndTargetValue (frame.outputGain.start());
}

void SidechainModule::setFollow (int mode) noexcept
{
    const int limited = juce::jlimit (0, 2, mode);
    if (limited == frame.follow.get())
        return;
    frame.follow.set (static_cast<float> (limited));
    resetPending.store (true, std::memory_order_release);
}

float SidechainModule::shapeValue (int position, int period, bool playing) const noexcept
{
    const auto& buffer = shapes[(size_t)juce::jlimit (0, numShapes - 1, static_cast<int> (shape.get()))];
    const int length = buffer.getNumSamples();
    if (length == 0 || !playing || period < 1)
        return 1.0f;

    const int wrapped = position >= 0 && position < period ? position : position % period;
    const float scaled = static_cast<float> (length) * (static_cast<float> (wrapped) / static_cast<float> (period));
    const int i = static_cast<int> (std::floor (scaled));
    const float f = scaled - static_cast<float> (i);
    const float* data = buffer.getReadPointer (0);
    const float a = data[juce::jlimit (0, length - 1, i)];
    const float b = data[juce::jlimit (0, length - 1, (i + 1) % length)];
    return (1.0f - f) * a + f * b;
}

float SidechainModule::cachedShapeValue (int position, int period, bool playing) noexcept
{
    const int shapeIndex = playing ? static_cast<int> (shape.get()) : -2; // not playing reads 1 from any shape
    auto& last = lastShapeRead;
    if (shapeIndex != last.shape || position != last.position || period != last.period)
        last = {shapeIndex, position, period, shapeValue (position, period, playing)};
    return last.value;
}

float SidechainModule::processSampleInline (float x, int stutterPos, int stutterLength, int refreshPos,
                                            int refreshLength, bool playing, int currentStutterLength,
                                            int currentRefreshLength) noexcept
{
    if (resetPending.load (std::memory_order_acquire) && resetPending.exchange (false))
        reset();
    if (frame.follow.isInactive())
        return x;

    const float t = frame.progress (stutterPos, stutterLength, refreshPos, refreshLength);
    mixSmoother.setTargetValue (frame.mix.sweep (t));
    volumeSmoother.setTargetValue (volume.sweep (t));
    inputSmoother.setTargetValue (frame.inputGain.sweep (t));
    outputSmoother.setTargetValue (frame.outputGain.sweep (t));
    const float m = mixSmoother.getNextValue();
    const float v = volumeSmoother.getNextValue();
    const float gi = inputSmoother.getNextValue();
    const float go = outputSmoother.getNextValue();
    const float xi = x * inputGain (gi);
    if (m <= 0.005f)
        return outputGain (go) * xi; // what the mix below gives at 0

    const bool followsRefresh = frame.follow.get() == static_cast<int> (FollowMode::refresh);
    const float s = cachedShapeValue (followsRefresh ? refreshPos : stutterPos,
                                      followsRefresh ? currentRefreshLength : currentStutterLength, playing);
    const float gv = v <= -60.1f ? 0.0f : volumeGain (v);
    float d = xi * s * gv;
    d = followsRefresh ? fadeOutAtEnd (fadeLength, applySegmentFade (fadeLength, d, refreshPos, refreshLength),
                                       refreshPos, refreshLength)
                       : applySegmentFade (fadeLength, d, stutterPos, stutterLength);
    return outputGain (go) * (xi + (m / 100.0f) * (d - xi));
}

float SidechainModule::processSample (float x, int stutterPos, int stutterLength, int refreshPos, int refreshLength,
                                      bool playing, int currentStutterLength, int currentRefreshLength) noexcept
{
    return processSampleInline (x, stutterPos, stutterLength, refreshPos, refreshLength, playing, currentStutterLength,
                                currentRefreshLength);
}

void SidechainModule::processBlock (const ChainBlock& block) noexcept
{
    // Written out, not through forEachFrame's lambda, so that the per-sample work stays inlined (see processFramesOf).
    for (int i = 0; i < block.numSamples; ++i)
        for (int c = block.firstChannel; c < block.numChannels; ++c)
            block.channels[c][i] = processSampleInline (
                block.channels[c][i], block.stutterPos[i], block.stutterLength[i], block.refreshPos[i],
                block.refreshLength[i], block.playing, block.stutterLength[i], block.refreshLength[i]);
}
