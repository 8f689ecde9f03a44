#include "PluginProcessor.h"

#include "GainRule.h"
#include "HostState.h"
#include "ParameterLayout.h"
#include "ParameterTable.h"
#include "PluginEditor.h"
#include "StateRestore.h"

namespace
{
// Every parameter but currentPresetIndex, globals first, then the module blocks in host order.
template <typename Fn>
void forEachListenedParameter (Fn&& fn)
{
    for (int index : { ParamIndex::pageNum, ParamIndex::input, ParamIndex::mix, ParamIndex::output,
                       ParamIndex::stutterTimeFree, ParamIndex::stutterTimeBpm, ParamIndex::stutterSync,
                       ParamIndex::refreshTimeFree, ParamIndex::refreshTimeBpm, ParamIndex::refreshSync })
        fn (ParameterIdStrings::id (index));
    for (int index = ParamIndex::gateFollow; index < numParameters; ++index)
        fn (ParameterIdStrings::id (index));
}

void publishRms (const juce::AudioBuffer<float>& buffer, std::array<std::atomic<float>, 2>& rms) noexcept
{
    const int channels = juce::jmin (2, buffer.getNumChannels());
    for (int c = 0; c < channels; ++c)
        rms[(size_t) c].store (buffer.getRMSLevel (c, 0, buffer.getNumSamples()));
}

// Resizes without clearing and copies the block; memory is reused while the block shape does not grow.
void copyBlock (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination)
{
    destination.setSize (source.getNumChannels(), source.getNumSamples(), false, false, true);
    for (int c = 0; c < source.getNumChannels(); ++c)
        destination.copyFrom (c, 0, source, c, 0, source.getNumSamples());
}
} // namespace

BNKelvaneAudioProcessor::BNKelvaneAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, stateType, createParameterLayout()), stutterEngine (makeEngineParameterBinding (apvts)),
      midiLearnManager (apvts)
{
    forEachListenedParameter ([this] (const juce::String& id) { apvts.addParameterListener (id, this); });
}

BNKelvaneAudioProcessor::~BNKelvaneAudioProcessor()
{
    forEachListenedParameter ([this] (const juce::String& id) { apvts.removeParameterListener (id, this); });
}

const juce::String BNKelvaneAudioProcessor::getName() const { return "Kelvane"; }

void BNKelvaneAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const int channels = getTotalNumOutputChannels();
    dryBuffer.setSize (channels, samplesPerBlock);
    dryBuffer.clear();
    dryDelay.prepare (channels, LimiterModule::lookAheadSamples (sampleRate));
    freezeBuffer.setSize (channels, samplesPerBlock);
    freezeBuffer.clear();
    preparedSampleRate.store (sampleRate);

    stutterEngine.prepare ({ sampleRate, (juce::uint32) juce::jmax (0, samplesPerBlock), (juce::uint32) channels });
    updateEngineFromParameters();

    if (const int latency = stutterEngine.getLatencySamples(); latency != getLatencySamples())
        setLatencySamples (latency);
}

void BNKelvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    midiLearnManager.processMidi (midi);
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    for (int c = getTotalNumInputChannels(); c < getTotalNumOutputChannels(); ++c)
        buffer.clear (c, 0, numSamples);

    buffer.applyGain (decibelsToGain (inputGainDb.load()));
    publishRms (buffer, inputRms);
    copyBlock (buffer, dryBuffer);

    float bpm = 120.0f;
    double time = 0.0;
    bool timeKnown = false;
    bool playing = false;
    if (auto* host = getPlayHead())
    {
        if (const auto position = host->getPosition())
        {
            if (const auto hostBpm = position->getBpm())
                bpm = (float) *hostBpm;
            if (const auto samples = position->getTimeInSamples())
            {
                time = (double) *samples;
                timeKnown = true;
            }
            playing = position->getIsPlaying();
        }
    }
    publishBlockTime (timeKnown, time);

    if (freezeEnabled.load() && freezeStartKnown.load (std::memory_order_acquire))
    {
        copyBlock (buffer, freezeBuffer);
        const double start = freezeStartSample.load();
        int first = -1;
        for (int i = 0; i < numSamples; ++i)
        {
            if (time + i >= start)
            {
                first = i;
                break;
            }
        }
        stutterEngine.process (buffer, bpm, playing);
        const int restored = first < 0 ? numSamples : first;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.copyFrom (c, 0, freezeBuffer, c, 0, restored);
    }
    else
    {
        stutterEngine.process (buffer, bpm, playing);
    }

    const int latency = stutterEngine.getLatencySamples();
    dryDelay.process (dryBuffer, numSamples, latency);

    const float mix = mixPercent.load() / 100.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* out = buffer.getWritePointer (c);
        const auto* dry = dryBuffer.getReadPointer (c);
        for (int i = 0; i < numSamples; ++i)
            out[i] = dry[i] + (out[i] - dry[i]) * mix;
    }

    buffer.applyGain (decibelsToGain (outputGainDb.load()));
    publishRms (buffer, outputRms);

    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

void BNKelvaneAudioProcessor::publishBlockTime (bool known, double timeInSamples) noexcept
{
    lastBlockTimeInSamples.store (timeInSamples, std::memory_order_relaxed);
    lastBlockTimeKnown.store (known, std::memory_order_release);
}

void BNKelvaneAudioProcessor::setFreezeEnabled (bool on)
{
    freezeEnabled.store (on);
    if (! on)
    {
        freezeStartKnown.store (false);
        return;
    }

    // The play head belongs to processBlock; use the time the latest block published instead.
    if (preparedSampleRate.load() > 0.0 && lastBlockTimeKnown.load (std::memory_order_acquire))
    {
        freezeStartSample.store (lastBlockTimeInSamples.load (std::memory_order_relaxed));
        freezeStartKnown.store (true, std::memory_order_release);
    }
}

bool BNKelvaneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessorEditor* BNKelvaneAudioProcessor::createEditor() { return new BNKelvaneAudioProcessorEditor (*this, apvts); }

void BNKelvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destination) { writeStateBlock (*this, destination); }

void BNKelvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes) { readStateBlock (*this, data, sizeInBytes); }

juce::ValueTree BNKelvaneAudioProcessor::copyStateForSaving()
{
    juce::ValueTree copy;
    {
        const juce::ScopedLock lock (liveTreeLock);
        copy = apvts.copyState();
    }
    midiLearnManager.writeMappingsTo (copy);
    return copy;
}

void BNKelvaneAudioProcessor::replaceStateTree (juce::ValueTree tree)
{
    MidiLearnManager::removeMappingsFrom (tree);
    const juce::ScopedLock lock (liveTreeLock);
    replaceParameterState (apvts, tree);
}

void BNKelvaneAudioProcessor::setStateProperty (const juce::Identifier& name, const juce::var& value)
{
    const juce::ScopedLock lock (liveTreeLock);
    apvts.state.setProperty (name, value, nullptr);
}

void BNKelvaneAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    pushParameter (findParameterIndex (parameterID), newValue);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new BNKelvaneAudioProcessor(); }
