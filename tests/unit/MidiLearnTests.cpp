#include "AllocationGuard.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
juce::MidiBuffer controlChange (int channel, int cc, int value)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (channel, cc, value), 0);
    return midi;
}

/** A processor whose MIDI learn manager the test drives, ticking its timer by hand. */
class MidiLearnTest : public ::testing::Test
{
protected:
    MidiLearnManager& manager() { return processor.midiLearnManager; }
    void tick() { manager().timerCallback(); }
    float normalised (const juce::String& id) { return processor.apvts.getParameter (id)->getValue(); }

    void learn (int cc, int channel, const juce::String& paramId)
    {
        manager().startLearning();
        manager().processMidi (controlChange (channel, cc, 1));
        tick();
        manager().assignMapping (paramId);
        manager().cancelLearning();
    }

    BNKelvaneAudioProcessor processor;
};
} // namespace

TEST_F (MidiLearnTest, LearnStepsCaptureAssignAndReportEachChange)
{
    int changes = 0;
    manager().onChange = [&] { ++changes; };

    manager().startLearning();
    EXPECT_EQ (manager().learnState, MidiLearnManager::Learning);
    juce::MidiBuffer midi = controlChange (3, 21, 90);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 10), 1); // only the first one counts
    manager().processMidi (midi);
    tick();
    EXPECT_EQ (manager().learnState, MidiLearnManager::Captured);
    EXPECT_EQ (manager().capturedController, 21);
    EXPECT_EQ (manager().capturedChannel, 3);

    manager().assignMapping ("gateMix");
    EXPECT_EQ (manager().learnState, MidiLearnManager::Assigned);
    EXPECT_EQ (manager().lastLearnedParamId, "gateMix");
    manager().cancelLearning();
    EXPECT_EQ (manager().learnState, MidiLearnManager::Idle);
    EXPECT_EQ (changes, 4);

    const auto mapping = processor.apvts.state.getChildWithName ("MIDI_MAPPINGS").getChild (0);
    EXPECT_EQ (mapping.getType().toString(), "MAP");
    EXPECT_EQ ((int)mapping.getProperty ("cc"), 21);
    EXPECT_EQ ((int)mapping.getProperty ("ch"), 3);
    EXPECT_EQ (mapping.getProperty ("param").toString(), "gateMix");
}

TEST_F (MidiLearnTest, MappedControllerInProcessBlockAllocatesNothingAndLandsAtTheNextTick)
{
    ProcessorHarness harness;
    auto& learnt = harness.processor.midiLearnManager;
    learnt.startLearning();
    learnt.processMidi (controlChange (1, 74, 0));
    learnt.timerCallback();
    learnt.assignMapping ("lopassFreq");
    learnt.cancelLearning();

    juce::AudioBuffer<float> audio (2, 512);
    audio.clear();
    auto midi = controlChange (1, 74, 64);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 74, 127), 3); // channel 2 is not mapped
    {
        AllocationGuard guard;
        harness.processor.processBlock (audio, midi);
        EXPECT_EQ (guard.allocations(), 0u);
        EXPECT_EQ (guard.deallocations(), 0u);
        EXPECT_EQ (guard.locks(), 0u);
    }
    auto* lopassFreq = harness.processor.apvts.getParameter ("lopassFreq");
    EXPECT_EQ (lopassFreq->getValue(), lopassFreq->getDefaultValue()); // applied by the timer, not the audio thread
    learnt.timerCallback();
    EXPECT_NEAR (lopassFreq->getValue(), 64.0f / 127.0f, 1.0e-6f);
}

TEST_F (MidiLearnTest, ControllerValuesScaleOntoTheParameterRange)
{
    learn (7, 1, "lopassFreq"); // a logarithmic range that does not snap
    for (const auto& [value, expected] : {std::pair{0, 0.0f}, {127, 1.0f}, {64, 64.0f / 127.0f}})
    {
        manager().processMidi (controlChange (1, 7, value));
        tick();
        EXPECT_NEAR (normalised ("lopassFreq"), expected, 1.0e-6f) << value;
    }
}

TEST_F (MidiLearnTest, EventsShorterThanThreeBytesAreSkipped)
{
    learn (74, 1, "mix");
    const auto before = normalised ("mix");
    juce::MidiBuffer midi;
    const juce::uint8 truncated[] = {0xB0, 74};
    midi.addEvent (truncated, 2, 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 74, (juce::uint8)100), 0); // its third byte follows in storage
    const juce::uint8 lone[] = {0xB0};
    midi.addEvent (lone, 1, 1);
    manager().processMidi (midi);
    tick();
    EXPECT_EQ (normalised ("mix"), before);
}

TEST_F (MidiLearnTest, LearningCapturesInsteadOfApplying)
{
    learn (7, 1, "mix");
    const auto before = normalised ("mix");
    manager().startLearning();
    manager().processMidi (controlChange (1, 7, 127));
    tick();
    EXPECT_EQ (normalised ("mix"), before);
    EXPECT_EQ (manager().capturedController, 7);

    // Once captured, further controllers act on their mapped parameters again.
    manager().processMidi (controlChange (1, 7, 127));
    tick();
    EXPECT_EQ (normalised ("mix"), 1.0f);
}

TEST_F (MidiLearnTest, NewAssignmentReplacesTheControllersAndTheParametersOldMappings)
{
    learn (20, 1, "mix");
    learn (30, 2, "gateMix");
    learn (20, 1, "gateMix");
    const auto mappings = manager().getMappings();
    ASSERT_EQ (mappings.size(), 1u);
    EXPECT_EQ (mappings[0].cc, 20);
    EXPECT_EQ (mappings[0].channel, 1);
    EXPECT_EQ (mappings[0].paramId, "gateMix");

    manager().assignMapping (""); // nothing without a parameter
    EXPECT_EQ (manager().getMappings().size(), 1u);
    manager().clearAllMappings();
    EXPECT_TRUE (manager().getMappings().empty());
    EXPECT_TRUE (processor.apvts.state.getChildWithName ("MIDI_MAPPINGS").isValid());
}

TEST_F (MidiLearnTest, FullQueueDropsTheNewestChange)
{
    learn (1, 1, "lopassFreq");
    juce::MidiBuffer midi;
    for (int i = 0; i < 511; ++i)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 10), i);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 600);
    manager().processMidi (midi);
    tick();
    EXPECT_NEAR (normalised ("lopassFreq"), 10.0f / 127.0f, 1.0e-6f);

    manager().processMidi (controlChange (1, 1, 127)); // room again after the tick
    tick();
    EXPECT_EQ (normalised ("lopassFreq"), 1.0f);
}

TEST_F (MidiLearnTest, LoadedMappingsKeepOddEntriesAndTheLaterDuplicateWins)
{
    auto tree =
        juce::ValueTree::fromXml ("<MIDI_MAPPINGS><MAP cc=\"5\" ch=\"1\" param=\"mix\"/>"
                                  "<MAP cc=\"5\" ch=\"1\" param=\"pageNum\"/><MAP cc=\"200\" ch=\"1\" param=\"mix\"/>"
                                  "<MAP cc=\"6\" ch=\"17\" param=\"mix\"/><MAP cc=\"7\" ch=\"1\" param=\"nothing\"/>"
                                  "<OTHER/></MIDI_MAPPINGS>");
    processor.apvts.state.appendChild (tree, nullptr);
    manager().loadMappingsFromState();
    const auto mappings = manager().getMappings();
    ASSERT_EQ (mappings.size(), 6u);
    EXPECT_EQ (mappings[5].cc, -1); // a child without attributes reads as -1, -1, ""

    const auto mixBefore = normalised ("mix");
    manager().processMidi (controlChange (1, 5, 127));
    tick();
    EXPECT_EQ (processor.apvts.getRawParameterValue ("pageNum")->load(), 8.0f);
    EXPECT_EQ (normalised ("mix"), mixBefore);

    manager().saveMappingsToState(); // odd entries are written back as they are
    EXPECT_EQ (processor.apvts.state.getChildWithName ("MIDI_MAPPINGS").getNumChildren(), 6);
}

TEST_F (MidiLearnTest, CaptureContinuesWithoutAnEditor)
{
    int changes = 0;
    manager().onChange = [&] { ++changes; };
    manager().startLearning();
    manager().onChange = nullptr; // the editor closed
    manager().processMidi (controlChange (9, 11, 5));
    tick();
    EXPECT_EQ (manager().learnState, MidiLearnManager::Captured);
    EXPECT_EQ (manager().capturedChannel, 9);
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (manager().getMappings().empty());
}
