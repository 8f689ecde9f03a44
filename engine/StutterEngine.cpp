#include "StutterEngine.h"

#include "EffectChainSteps.h"

#include "dsp/NoteDivisions.h"
#include "dsp/SegmentFades.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double captureSeconds = 12.0;
constexpr double displayDelaySeconds = 2.0;
constexpr double fadeSeconds = 0.015;
constexpr double minimumSampleRate = 8000.0;
constexpr double maximumSampleRate = 768000.0;

float readSetting (const std::atomic<float>* value) noexcept
{
    return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
}

// A float sample count truncated toward zero and kept inside int's range.
int toSampleCount (float samples) noexcept
{
    constexpr float largest = static_cast<float> (std::numeric_limits<int>::max() / 2);
    return samples > 0.0f ? static_cast<int> (std::min (samples, largest)) : 0;
}
} // namespace

StutterEngine::StutterEngine (const EngineParameterBinding& parameterBinding) : binding (parameterBinding)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        messageThreadId.store (juce::Thread::getCurrentThreadId());
}

void StutterEngine::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Held throughout, so an activation on the message thread never sees a half-prepared engine.
    std::lock_guard<std::mutex> lock (modulePreparationLock);
    sampleRate = static_cast<float> (spec.sampleRate);
    blockSize = static_cast<int> (spec.maximumBlockSize);
    numChannels = static_cast<int> (spec.numChannels);
    prepared = isUsableSampleRate (spec.sampleRate) && numChannels > 0;
    wasPlaying = false;
    restartPending = false;
    pendingActivations.store (0);
    stutterProgressDisplay.store (0.0f);
    refreshProgressDisplay.store (0.0f);

    if (!prepared)
    {
        // Without a rate or channels there is nothing to size a capture buffer for: pass audio through.
        activityMask.store (0);
        lastLatency = 0;
        return;
    }

    const auto capacity = static_cast<int> (std::trunc (static_cast<double> (sampleRate) * captureSeconds));
    if (captureBuffer.getNumSamples() != capacity || captureBuffer.getNumChannels() != numChannels)
        captureBuffer.setSize (numChannels, capacity);
    captureBuffer.clear();

    progressDelay.prepare (static_cast<int> (std::trunc (static_cast<double> (sampleRate) * displayDelaySeconds)));
    alignment.prepare (numChannels, maximumLatencySamples (spec.sampleRate), juce::jmax (1, blockSize));
    positions.resize (juce::jmax (1, blockSize));
    fadeLength = juce::jmax (1, static_cast<int> (std::trunc (spec.sampleRate * fadeSeconds)));

    prepareModules();
    updateLatencyCompensation();
    lastLatency = getLatencySamples();
    alignment.reset (lastLatency);

    updateStutterLength();
    updateRefreshLength();
    resetModules();
}

int StutterEngine::computeCycleLength (const EngineParameterBinding::CycleSettings& settings) const noexcept
{
    float samples = 0.0f;
    if (readSetting (settings.sync) > 0.5f)
    {
        const float division = std::trunc (readSetting (settings.timeBpm));
        const int index = division > 0.0f ? static_cast<int> (std::min (division, numNoteDivisions - 1.0f)) : 0;
        samples = 60.0f / std::max (lastBpm, 1.0f) * noteDivisionBeats[(size_t)index] * sampleRate;
    }
    else
    {
        samples = readSetting (settings.timeFree) / 1000.0f * sampleRate;
    }
    return juce::jmax (1, toSampleCount (samples));
}

void StutterEngine::updateStutterLength() noexcept
{
    if (!prepared)
        return;

    // The slice never outgrows the capture buffer: a longer one (2 bars below 40 BPM) is cut to 12 seconds
    // rather than growing the buffer on the audio thread.
    const int length = juce::jmin (computeCycleLength (binding.stutter), captureBuffer.getNumSamples());
    for (int c = 0; c < captureBuffer.getNumChannels(); ++c)
        captureBuffer.clear (c, 0, length);
    stutterLength = length;
    writePos = 0;
    readPos = 0;
}

void StutterEngine::updateRefreshLength() noexcept
{
    if (!prepared)
        return;
    refreshLength = computeCycleLength (binding.refresh);
    refreshPos = 0;
}

float StutterEngine::getStutterProgress() const noexcept
{
    if (stutterLength == 0)
        return 0.0f;
    const int pos = writePos < stutterLength ? writePos : readPos;
    return juce::jlimit (0.0f, 1.0f, static_cast<float> (pos) / static_cast<float> (stutterLength));
}

float StutterEngine::getRefreshProgress() const noexcept
{
    if (refreshLength == 0)
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, static_cast<float> (refreshPos) / static_cast<float> (refreshLength));
}

bool StutterEngine::isUsableSampleRate (double rate) noexcept
{
    // Outside these rates the buffer sizes derived from the rate are meaningless or overflow.
    return std::isfinite (rate) && rate >= minimumSampleRate && rate <= maximumSampleRate;
}

int StutterEngine::maximumLatencySamples (double rate) noexcept
{
    if (!isUsableSampleRate (rate))
        return 0; // the engine passes audio through undelayed
    return LimiterModule::lookAheadSamples (rate) + SaturationModule::latencySamples;
}

int StutterEngine::getLatencySamples() const noexcept
{
    // An Inactive follow mode leaves a module's audio untouched, so it delays nothing either.
    const auto& limiter = modules.limiter;
    int latency =
        isModuleActive (FxModuleId::limiter) && !limiter.frame.follow.isInactive() ? limiter.getLatencySamples() : 0;
    if (isModuleActive (FxModuleId::saturation) && !modules.saturation.frame.follow.isInactive())
        latency += SaturationModule::latencySamples;
    return latency;
}

void StutterEngine::updateLatencyCompensation() noexcept { progressDelay.setDelay (getLatencySamples()); }

void StutterEngine::restartCycle (std::uint32_t modulesToReset) noexcept
{
    updateStutterLength();
    updateRefreshLength();
    resetModules (modulesToReset);
}

void StutterEngine::publishProgress (float stutter, float refresh) noexcept
{
    stutterProgressDisplay.store (stutter, std::memory_order_relaxed);
    refreshProgressDisplay.store (refresh, std::memory_order_relaxed);
}

bool StutterEngine::process (juce::AudioBuffer<float>& buffer, float bpm, bool playing) noexcept
{
    if (!prepared)
        return false;

    // Blocks longer than the prepared size (which hosts should not send) go through in prepared-size parts,
    // so that nothing is resized on the audio thread.
    const int total = buffer.getNumSamples();
    const int partLength = alignment.getMaximumBlockSize();
    if (total <= partLength)
        return processPart (buffer, bpm, playing);
    bool changed = false;
    for (int start = 0; start < total; start += partLength)
    {
        juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                       juce::jmin (partLength, total - start));
        changed = processPart (part, bpm, playing) || changed;
    }
    return changed;
}

bool StutterEngine::processPart (juce::AudioBuffer<float>& buffer, float bpm, bool playing) noexcept
{
    const int numSamples = buffer.getNumSamples();
    if (const int latency = getLatencySamples(); latency != lastLatency)
    {
        updateLatencyCompensation();
        // A look-ahead switched on starts empty, not with whatever it held when it was last used.
        if (latency > 0)
            modules.limiter.reset();
        alignment.reset (latency);
        lastLatency = latency;
    }

    const bool aligned = lastLatency > 0;
    if (aligned)
        alignment.captureInput (buffer, numSamples);

    const bool processed = runCycle (buffer, bpm, playing);

    // After processing stops, the limiter still plays out what its look-ahead holds.
    if (isModuleActive (FxModuleId::limiter) && (processed || (aligned && alignment.hasPendingProcessedOutput())))
        modules.limiter.processBlock (buffer, recording ? writePos : readPos, stutterLength, refreshPos, refreshLength);

    if (aligned)
        alignment.finishBlock (buffer, numSamples, processed);
    return processed || aligned;
}

bool StutterEngine::runCycle (juce::AudioBuffer<float>& buffer, float bpm, bool playing) noexcept
{
    if (!playing)
    {
        if (wasPlaying)
        {
            // The limiter keeps its look-ahead until it has been played out; the next start resets it.
            restartCycle (perSampleModules);
            publishProgress (0.0f, 0.0f);
            progressDelay.reset();
            restartPending = false;
        }
        wasPlaying = false;
        return false;
    }

    if (!wasPlaying || restartPending)
    {
        // A limiter whose look-ahead still holds processed audio that is yet to be heard keeps it.
        const bool limiterPending = lastLatency > 0 && alignment.hasPendingProcessedOutput();
        restartCycle (limiterPending ? perSampleModules : allModules);
        restartPending = false;
    }
    wasPlaying = true;

    // A tempo change in hundredths of a BPM leaves this block alone and restarts the cycle with the next one.
    // Only a positive, finite tempo is kept; anything else leaves the last one in force.
    if (bpm > 0.0f && std::isfinite (bpm) && std::trunc (lastBpm * 100.0f) != std::trunc (bpm * 100.0f))
    {
        lastBpm = bpm;
        restartPending = true;
        return false;
    }

    const int numSamples = buffer.getNumSamples();
    const int channels = juce::jmin (buffer.getNumChannels(), captureBuffer.getNumChannels());
    float* const* io = buffer.getArrayOfWritePointers();
    float* const* capture = captureBuffer.getArrayOfWritePointers();
    const bool delayDisplay = progressDelay.getDelay() > 0;
    float lastStutterProgress = 0.0f;
    float lastRefreshProgress = 0.0f;
    // Activation and follow modes change between blocks, so one look per block serves every sample.
    const std::uint32_t mask = modulesToRun();

    for (int i = 0; i < numSamples; ++i)
    {
        if (refreshPos >= refreshLength)
        {
            updateStutterLength();
            updateRefreshLength();
        }
        if (readPos >= stutterLength)
            readPos = 0;

        recording = writePos < stutterLength;
        const int stutterPos = recording ? writePos : readPos;

        // Slice-edge fades, and the end-of-cycle fade on replays; a slice filling the cycle plays unfaded.
        const bool faded = stutterLength < refreshLength;
        const float edgeGain = faded ? segment_fades::segmentFadeGain (fadeLength, stutterPos, stutterLength) : 1.0f;
        const float endGain =
            faded && !recording ? segment_fades::fadeOutGain (fadeLength, refreshPos, refreshLength) : 1.0f;

        // The two roads apart, so each channel loop is branch-free.
        if (recording)
        {
            for (int c = 0; c < channels; ++c)
            {
                const float y = io[c][i];
                capture[c][writePos] = y;
                io[c][i] = faded ? (y * edgeGain) * endGain : y;
            }
        }
        else
        {
            for (int c = 0; c < channels; ++c)
            {
                const float y = capture[c][readPos];
                io[c][i] = faded ? (y * edgeGain) * endGain : y;
            }
        }
        positions.stutterPos[(size_t)i] = stutterPos;
        positions.stutterLength[(size_t)i] = stutterLength;
        positions.refreshPos[(size_t)i] = refreshPos;
        positions.refreshLength[(size_t)i] = refreshLength;

        if (delayDisplay)
        {
            progressDelay.push (getStutterProgress(), getRefreshProgress());
        }
        else if (i == numSamples - 1)
        {
            lastStutterProgress = getStutterProgress();
            lastRefreshProgress = getRefreshProgress();
        }

        if (recording)
            ++writePos;
        else
            ++readPos;
        ++refreshPos;
    }

    // Each module then runs over the whole block in chain order: it sees only its input, the positions and its
    // own state, so this equals running the chain sample by sample.
    if (mask != 0)
    {
        ChainBlock block;
        block.channels = io;
        block.endChannel = channels;
        block.numSamples = numSamples;
        block.stutterPos = positions.stutterPos.data();
        block.stutterLength = positions.stutterLength.data();
        block.refreshPos = positions.refreshPos.data();
        block.refreshLength = positions.refreshLength.data();
        block.bpm = std::max (lastBpm, 1.0f); // the kept tempo, as the cycle lengths use it
        block.playing = true;
        runEffectChain (mask, block);
    }

    if (numSamples > 0)
    {
        if (delayDisplay)
            publishProgress (progressDelay.delayedStutter(), progressDelay.delayedRefresh());
        else
            publishProgress (lastStutterProgress, lastRefreshProgress);
    }
    return true;
}
