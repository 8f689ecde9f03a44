#pragma once

#include "BlockDelay.h"
#include "MidiLearnManager.h"
#include "ParameterPush.h"
#include "StutterEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** The processor a host instantiates: parameters, engine, MIDI learn, gains, meters and freeze. */
class BNKelvaneAudioProcessor : public juce::AudioProcessor, public juce::AudioProcessorValueTreeState::Listener
{
public:
    BNKelvaneAudioProcessor();
    ~BNKelvaneAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    /** Passes the input through unchanged, delayed by the reported latency. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Pushes the one parameter that changed to the engine or the global gains. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Pushes every parameter value to the engine and the global gains. */
    void updateEngineFromParameters();

    /** A copy of the parameter tree with the current values and the MIDI mappings: what a save writes.
        Leaves the live tree as it is; any thread. */
    juce::ValueTree copyStateForSaving();

    /** Swaps `tree` in as the parameter state (see replaceParameterState), without its MIDI mappings; any thread. */
    void replaceStateTree (juce::ValueTree tree);

    /** Sets a property of the live tree's root; message thread. */
    void setStateProperty (const juce::Identifier& name, const juce::var& value);

    /** The parameter tree's type; a stored tree whose root has this name in any letter case is a state. */
    static constexpr const char* stateType = "PARAMETERS";

    /** True while freeze is on. */
    bool isFreezeEnabled() const noexcept { return freezeEnabled.load(); }

    /** Switches freeze; switching on stores the current host time as the freeze start when it is known. */
    void setFreezeEnabled (bool on);

    /** The sample rate of the last prepareToPlay, 0 before the first. */
    double getPreparedSampleRate() const noexcept { return preparedSampleRate.load(); }

    juce::AudioProcessorValueTreeState apvts;

private:
    juce::AudioBuffer<float> dryBuffer;
    // Holds the dry copy back by the engine's latency, so dry and wet stay aligned in the global mix.
    BlockDelay dryDelay;
    int dryLatency = 0; // the latency the dry line last delayed by

public:
    std::atomic<float> inputGainDb { 0.0f };
    std::atomic<float> mixPercent { 100.0f };
    std::atomic<float> outputGainDb { 0.0f };

    StutterEngine stutterEngine;
    PendingActivationTimer pendingActivationTimer { stutterEngine };
    MidiLearnManager midiLearnManager;

    std::atomic<double> freezeStartSample { 0.0 };
    std::atomic<bool> freezeStartKnown { false };
    std::atomic<bool> freezeEnabled { false };

    std::array<std::atomic<float>, 2> inputRms {};
    std::array<std::atomic<float>, 2> outputRms {};

private:
    void pushParameter (int index, float value);
    void publishBlockTime (bool known, double timeInSamples) noexcept;
    void delayDryCopy (int numSamples, int latency) noexcept;

    // The time of the latest block, published for the message thread (a play head may only be read in processBlock).
    std::atomic<double> lastBlockTimeInSamples { 0.0 };
    std::atomic<bool> lastBlockTimeKnown { false };
    std::atomic<double> preparedSampleRate { 0.0 };

    // Held by every change to the live tree that JUCE does not lock itself and by the copy a save takes, so a host
    // saving on its own thread never reads the tree while another thread writes it.
    juce::CriticalSection liveTreeLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BNKelvaneAudioProcessor)
};
