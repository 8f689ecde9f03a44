// Threads doing at once what hosts do: the audio thread plays with automation and MIDI control changes, the
// message thread edits, learns, loads state and presets, and a worker thread saves the state. Built under
// ThreadSanitizer by tools/run-tests.sh, where any data race fails the run.
#include "HostState.h"
#include "JuceEnvironment.h"
#include "PresetManager.h"
#include "ProcessorHarness.h"
#include "ScratchHome.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <thread>

namespace
{
/** The message thread's part: one step every millisecond among JUCE's own timers, until it has done every
    kind of step often enough and run long enough; then it stops the dispatch loop. */
class MessageThreadScript : private juce::Timer
{
public:
    MessageThreadScript (BNKelvaneAudioProcessor& p, PresetManager& m, const juce::MemoryBlock& stateToLoad)
        : processor (p), presets (m), savedState (stateToLoad)
    {
        startTimer (1);
    }

    ~MessageThreadScript() override { stopTimer(); }

    int learned = 0, loads = 0, edits = 0, presetLoads = 0;

private:
    void timerCallback() override
    {
        auto& midi = processor.midiLearnManager;
        ++tick;

        // Learning spans ticks: the control change comes from the audio thread and the manager's timer
        // publishes it; give up on a capture that takes too long.
        if (midi.learnState == MidiLearnManager::Learning && tick - learnStart < 200)
            return;
        if (midi.learnState == MidiLearnManager::Captured)
        {
            midi.assignMapping (learnTargets[(size_t)learned % learnTargets.size()]);
            midi.cancelLearning();
            ++learned;
            return;
        }
        if (midi.learnState != MidiLearnManager::Idle)
            midi.cancelLearning();

        switch (tick % 4)
        {
            case 0:
                for (const auto* id : {"mix", "lopassFreq", "gateThreshold", "output"})
                {
                    auto* parameter = processor.apvts.getParameter (id);
                    parameter->setValueNotifyingHost (std::fmod (parameter->getValue() + 0.37f, 1.0f));
                }
                ++edits;
                break;
            case 1:
                midi.startLearning();
                learnStart = tick;
                break;
            case 2:
                processor.setStateInformation (savedState.getData(), (int)savedState.getSize());
                ++loads;
                break;
            default:
                presets.loadFactoryPreset (presetLoads++ % 261);
                for (int i = 0; i < 50; ++i) // as the editor's name field does while typing
                    presets.setCurrentPresetName ("Take " + juce::String (i));
                break;
        }

        const bool longEnough = juce::Time::getMillisecondCounterHiRes() - started > 1500.0;
        if (longEnough && learned >= 5 && loads >= 5 && edits >= 5 && presetLoads >= 5)
        {
            stopTimer();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        }
    }

    BNKelvaneAudioProcessor& processor;
    PresetManager& presets;
    const juce::MemoryBlock& savedState;
    const std::array<const char*, 3> learnTargets{{"lopassFreq", "gateMix", "pageNum"}};
    const double started = juce::Time::getMillisecondCounterHiRes();
    int tick = 0, learnStart = 0;
};
} // namespace

TEST (ThreadsAtOnce, PlayingEditingLearningLoadingAndSavingKeepTheStateWhole)
{
    // The preset manager makes its folder under the documents folder; keep that in a scratch home.
    const ScratchHome home;

    ProcessorHarness harness;
    auto& processor = harness.processor;
    PresetManager presets (processor);

    // The state the message thread keeps loading: a mapping and values off their defaults.
    juce::MemoryBlock stateToLoad;
    {
        BNKelvaneAudioProcessor source;
        source.midiLearnManager.setMappings ({{74, 1, "lopassFreq"}, {10, 2, "mix"}});
        source.apvts.getParameter ("gateFollow")->setValueNotifyingHost (1.0f);
        source.getStateInformation (stateToLoad);
    }
    processor.setStateInformation (stateToLoad.getData(), (int)stateToLoad.getSize());

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0}, saves{0}, unreadableSaves{0};

    std::thread audio (
        [&]
        {
            auto* automated = processor.apvts.getParameter ("gateMix");
            juce::AudioBuffer<float> buffer (2, harness.blockSize);
            juce::MidiBuffer midi;
            for (int block = 0; !stop.load(); ++block)
            {
                // Host automation is delivered on the audio thread just before the block it belongs to.
                automated->setValueNotifyingHost ((float)(block % 100) / 100.0f);
                midi.clear();
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, block % 128), 0);
                midi.addEvent (juce::MidiMessage::controllerEvent (2, 10, (block * 7) % 128), 100);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        buffer.setSample (c, i, 0.5f * std::sin (0.05f * (float)(i + block * buffer.getNumSamples())));
                processor.processBlock (buffer, midi);
                harness.playHead.timeInSamples += buffer.getNumSamples();
                blocks.store (block + 1);
            }
        });

    std::thread saver (
        [&]
        {
            while (!stop.load())
            {
                juce::MemoryBlock block;
                processor.getStateInformation (block);
                const auto xml = parseStateBlock (block.getData(), (int)block.getSize());
                if (xml == nullptr || xml->getChildByName ("MIDI_MAPPINGS") == nullptr)
                    ++unreadableSaves;
                saves.store (saves.load() + 1);
            }
        });

    int learned = 0, loads = 0;
    {
        MessageThreadScript script (processor, presets, stateToLoad);
        juce::MessageManager::getInstance()->runDispatchLoop();
        learned = script.learned;
        loads = script.loads;
    }
    stop.store (true);
    audio.join();
    saver.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (saves.load(), 0);
    EXPECT_GE (learned, 5);
    EXPECT_GE (loads, 5);
    EXPECT_EQ (unreadableSaves.load(), 0);
    // The mappings are added to saved copies only; the live tree never holds them.
    EXPECT_FALSE (processor.apvts.state.getChildWithName ("MIDI_MAPPINGS").isValid());
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
