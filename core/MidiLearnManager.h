#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

/** One MIDI-learn mapping: a controller on a channel drives a parameter. */
struct MidiMapping
{
    int cc = -1;      // controller number 0..127
    int channel = -1; // MIDI channel 1..16
    juce::String paramId;
};

/** A queued parameter change from the audio thread; an empty slot has no parameter. */
struct PendingParameterChange
{
    juce::RangedAudioParameter* parameter = nullptr;
    float normalisedValue = 0.0f;
};

/** Maps MIDI control changes to parameters and runs the learn steps for the editor's overlay.

    processMidi runs on the audio thread and neither allocates nor locks: it reads a fixed table of
    atomic parameter pointers and hands changes through a lock-free queue to a 16 ms message-thread
    timer, which applies them with host notification. Everything else runs on the message thread,
    except writing and replacing the mappings, which run on whichever thread the host saves or restores on.
    The mappings live here only: the processor adds them to each saved copy of the parameter tree and takes
    them out of each tree it loads, so the live tree never holds them.
*/
class MidiLearnManager : private juce::Timer
{
public:
    /** Where learning stands. */
    enum LearnState : int
    {
        Idle = 0,
        Learning = 1,
        Captured = 2,
        Assigned = 3
    };

    static constexpr int numChannels = 16;
    static constexpr int numControllers = 128;
    static constexpr int queueSize = 512;

    /** Builds the manager over the parameter tree and starts its timer. */
    explicit MidiLearnManager (juce::AudioProcessorValueTreeState& state);
    ~MidiLearnManager() override;

    /** Scans one block's MIDI on the audio thread: captures a controller while learning, else queues mapped changes. */
    void processMidi (const juce::MidiBuffer& midi) noexcept;

    /** Waits for the next controller to move. */
    void startLearning();
    /** Stops learning; the captured numbers stay. */
    void cancelLearning();
    /** Sets both copies of the learn state, then calls onChange. */
    void setLearnState (LearnState state);
    /** Maps the captured controller and channel to `paramId`, replacing their old target and its old controller. */
    void assignMapping (const juce::String& paramId);
    /** Removes every mapping. */
    void clearAllMappings();
    /** Refills the controller table from the mappings. */
    void rebuildLookupTable();
    /** Replaces every "MIDI_MAPPINGS" child of `state` (a copy, never the live tree) by one holding the mappings. */
    void writeMappingsTo (juce::ValueTree& state) const;
    /** The mappings of the first "MIDI_MAPPINGS" child of `state`, without those whose controller or channel is
        not a number in range; none when there is no such child. */
    static std::vector<MidiMapping> readMappings (const juce::ValueTree& state);
    /** Removes every "MIDI_MAPPINGS" child of `state`. */
    static void removeMappingsFrom (juce::ValueTree& state);
    /** Replaces the mappings and refills the controller table. */
    void setMappings (std::vector<MidiMapping> newMappings);
    /** Applies the queued changes with host notification. */
    void applyPendingParameterChanges();
    /** A copy of the mappings in assignment order. */
    std::vector<MidiMapping> getMappings() const;

    /** Applies queued changes and publishes a captured controller; runs every 16 ms. */
    void timerCallback() override;

    /** Called on the message thread after every learn-state change; empty until the editor sets it. */
    std::function<void()> onChange;

    int learnState = Idle; // the message thread's copy
    juce::String lastLearnedParamId;
    int capturedController = -1;
    int capturedChannel = -1;

private:
    juce::AudioProcessorValueTreeState& apvts;
    std::vector<MidiMapping> mappings;
    // Guards `mappings` between the message thread and a host that saves or restores state elsewhere;
    // the audio thread never takes it.
    juce::CriticalSection mappingsLock;
    std::array<std::array<std::atomic<juce::RangedAudioParameter*>, numControllers>, numChannels> lookupTable{};
    juce::AbstractFifo fifo{queueSize};
    std::array<PendingParameterChange, queueSize> pendingChanges{};
    std::atomic<bool> pendingCapture{false};
    std::atomic<int> rawController{-1};
    std::atomic<int> rawChannel{-1};
    std::atomic<int> audioLearnState{Idle};

    JUCE_DECLARE_NON_COPYABLE (MidiLearnManager)
};
