#include "PluginProcessor.h"

#include "FiniteSamples.h"
#include "dsp/GainRule.h"
#include "HostState.h"
#include "ParameterLayout.h"
#include "ParameterTable.h"
#include "PluginEditor.h"
#include "StateRestore.h"

namespace
{
// Every parameter but currentPresetIndex, globals first, then the module blocks in host order.
template <typename Fn> void forEachListenedParameter (Fn&& fn)
{
    for (int index : {ParamIndex::pageNum, ParamIndex::input, ParamIndex::mix, ParamIndex::output,
                      ParamIndex::stutterTimeFree, ParamIndex::stutterTimeBpm, ParamIndex::stutterSync,
                      ParamIndex::refreshTimeFree, ParamIndex::refreshTimeBpm, ParamIndex::refreshSync})
        fn (ParameterIdStrings::id (index));
    for (int index = ParamIndex::gateFollow; index < numParameters; ++index)
        fn (ParameterIdStrings::id (index));
}

// Root mean square of one channel, summed in eight independent lanes so that the loop vectorises.
float rmsLevel (const float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return 0.0f;
    float lanes[8] = {};
    int i = 0;
    for (; i + 8 <= numSamples; i += 8)
        for (int k = 0; k < 8; ++k)
            lanes[k] += samples[i + k] * samples[i + k];
    double sum = 0.0;
    for (; i < numSamples; ++i)
        sum += (double)samples[i] * samples[i];
    for (const float lane : lanes)
        sum += lane;
    return (float)std::sqrt (sum / numSamples);
}

void publishRms (const juce::AudioBuffer<float>& buffer, std::array<std::atomic<float>, 2>& rms) noexcept
{
    const int channels = juce::jmin (2, buffer.getNumChannels());
    for (int c = 0; c < channels; ++c)
        rms[(size_t)c].store (rmsLevel (buffer.getReadPointer (c), buffer.getNumSamples()));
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
    dryBuffer.setSize (channels, juce::jmax (0, samplesPerBlock));
    dryBuffer.clear();
    // Sized for the latency the engine can have at this rate; none at a rate it cannot use, where it passes through.
    dryDelay.prepare (channels, StutterEngine::maximumLatencySamples (sampleRate));
    preparedSampleRate.store (sampleRate);

    stutterEngine.prepare ({sampleRate, (juce::uint32)juce::jmax (0, samplesPerBlock), (juce::uint32)channels});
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
    // One NaN or infinity (from the host, or a huge sample times the input gain) would stay in every filter and
    // delay of the engine; it enters as silence instead.
    zeroNonFiniteSamples (buffer);
    publishRms (buffer, inputRms);

    float bpm = 120.0f;
    double time = 0.0;
    bool timeKnown = false;
    bool playing = false;
    if (auto* host = getPlayHead())
    {
        if (const auto position = host->getPosition())
        {
            if (const auto hostBpm = position->getBpm())
                bpm = (float)*hostBpm;
            if (const auto samples = position->getTimeInSamples())
            {
                time = (double)*samples;
                timeKnown = true;
            }
            playing = position->getIsPlaying();
        }
    }
    publishBlockTime (timeKnown, time);

    // The dry copy matters only to a mix below 100 %, to freeze, and to the delay line that keeps it aligned
    // while there is a latency; without them the block road is the engine alone.
    const float mix = mixPercent.load() / 100.0f;
    const bool freezing = freezeEnabled.load() && freezeStartKnown.load (std::memory_order_acquire);
    const bool needsDry =
        mix != 1.0f || freezing || stutterEngine.getLatencySamples() > 0 || stutterEngine.getAppliedLatency() > 0;
    if (needsDry)
        copyBlock (buffer, dryBuffer);

    const bool changed = stutterEngine.process (buffer, bpm, playing);

    if (needsDry)
    {
        // The engine's output is late by its latency; the dry copy is held back by the same amount, from a line
        // that starts empty whenever a latency begins.
        const int latency = stutterEngine.getAppliedLatency();
        delayDryCopy (numSamples, latency);

        // Freeze: output that stands for input before the freeze start is the unprocessed (delayed) dry copy.
        if (freezing)
        {
            const double untilStart = freezeStartSample.load() - (time - latency);
            const int restored = untilStart <= 0.0 ? 0 : (int)juce::jmin ((double)numSamples, std::ceil (untilStart));
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.copyFrom (c, 0, dryBuffer, c, 0, restored);
        }

        if (mix != 1.0f)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
            {
                auto* out = buffer.getWritePointer (c);
                const auto* dry = dryBuffer.getReadPointer (c);
                for (int i = 0; i < numSamples; ++i)
                    out[i] = dry[i] + (out[i] - dry[i]) * mix;
            }
        }
    }

    const float outputGain = decibelsToGain (outputGainDb.load());
    buffer.applyGain (outputGain);
    // An untouched block at unity output gain has the input's levels.
    if (!changed && !needsDry && outputGain == 1.0f)
    {
        for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
            outputRms[(size_t)c].store (inputRms[(size_t)c].load (std::memory_order_relaxed));
    }
    else
    {
        publishRms (buffer, outputRms);
    }

    if (const int reported = stutterEngine.getLatencySamples(); reported != getLatencySamples())
        setLatencySamples (reported);
}

void BNKelvaneAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    for (int c = getTotalNumInputChannels(); c < getTotalNumOutputChannels(); ++c)
        buffer.clear (c, 0, numSamples);
    zeroNonFiniteSamples (buffer); // the engine's state runs on while bypassed

    // The engine treats a bypassed block like a stopped one: the input comes out unchanged but as late as the
    // reported latency says, after whatever the limiter still had to play out. The dry line keeps running so
    // that the mix is aligned again when bypass ends.
    copyBlock (buffer, dryBuffer);
    stutterEngine.process (buffer, 120.0f, false);
    delayDryCopy (numSamples, stutterEngine.getAppliedLatency());

    if (const int reported = stutterEngine.getLatencySamples(); reported != getLatencySamples())
        setLatencySamples (reported);
}

void BNKelvaneAudioProcessor::delayDryCopy (int numSamples, int latency) noexcept
{
    // The line may have missed blocks while no latency needed it: a latency that begins starts it empty.
    if (latency != dryLatency)
    {
        if (dryLatency == 0)
            dryDelay.reset();
        dryLatency = latency;
    }
    dryDelay.process (dryBuffer, numSamples, latency);
}

void BNKelvaneAudioProcessor::publishBlockTime (bool known, double timeInSamples) noexcept
{
    lastBlockTimeInSamples.store (timeInSamples, std::memory_order_relaxed);
    lastBlockTimeKnown.store (known, std::memory_order_release);
}

void BNKelvaneAudioProcessor::setFreezeEnabled (bool on)
{
    freezeEnabled.store (on);
    if (!on)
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

juce::AudioProcessorEditor* BNKelvaneAudioProcessor::createEditor()
{
    return new BNKelvaneAudioProcessorEditor (*this, apvts);
}

void BNKelvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    writeStateBlock (*this, destination);
}

void BNKelvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    readStateBlock (*this, data, sizeInBytes);
}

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
