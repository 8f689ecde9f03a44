/*
 * Drives the processor's MIDI learn manager through its learn states, its mapping list and its
 * saved state. processMidi only records controllers, and a parameter moves only when timerCallback
 * runs, so the fixture ticks the timer by hand and every value check follows a tick. A mapping is
 * learned by startLearning, processMidi with one controller, a tick to capture it, assignMapping
 * and cancelLearning, in that order. Mappings are saved as MAP children of a MIDI_MAPPINGS child
 * in the state tree and read back with readMappings.
 */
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
    // getValue returns the normalised value in 0 to 1, so controller scaling can be checked
    // whatever the parameter's real range.
    float normalised (const juce::String& id) { return processor.apvts.getParameter (id)->getValue(); }

    // The controller value 1 does not matter. The tick must come before assignMapping so there is
    // a capture to assign, and cancelLearning returns to Idle so later controllers are applied,
    // not captured.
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
    // Start, capture, assign and cancel each notify once, giving four.
    EXPECT_EQ (changes, 4);

    // The mapping is saved as a MAP child carrying cc, ch and param.
    const auto mapping = processor.copyStateForSaving().getChildWithName ("MIDI_MAPPINGS").getChild (0);
    EXPECT_EQ (mapping.getType().toString(), "MAP");
    EXPECT_EQ ((int)mapping.getProperty ("cc"), 21);
    EXPECT_EQ ((int)mapping.getProperty ("ch"), 3);
    EXPECT_EQ (mapping.getProperty ("param").toString(), "gateMix");
}

TEST_F (MidiLearnTest, MappedControllerInProcessBlockAllocatesNothingAndLandsAtTheNextTick)
{
    ProcessorHarness harness;
    // This mapping is learned on the harness's processor, not the fixture's, because processBlock
    // runs on the harness's one.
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
        // The guard counts allocations, deallocations and locks made while processBlock runs, and
        // each must stay at zero.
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
    // Values map linearly onto the normalised range: 0 gives 0, 127 gives 1, and 64 gives 64/127.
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
    // A controller status byte with its number but no value byte.
    const juce::uint8 truncated[] = {0xB0, 74};
    midi.addEvent (truncated, 2, 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 74, (juce::uint8)100), 0); // its third byte follows in storage
    const juce::uint8 lone[] = {0xB0};
    midi.addEvent (lone, 1, 1);
    manager().processMidi (midi);
    tick();
    // None of the three events may move mix, so its value must be exactly unchanged.
    EXPECT_EQ (normalised ("mix"), before);
}

TEST_F (MidiLearnTest, LearningCapturesInsteadOfApplying)
{
    learn (7, 1, "mix");
    const auto before = normalised ("mix");
    manager().startLearning();
    manager().processMidi (controlChange (1, 7, 127));
    tick();
    // While learning, value 127 on the mapped controller is only captured and leaves mix alone.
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
    // The third learn shares controller 20 on channel 1 with the first and the parameter gateMix
    // with the second, so both old mappings go and one remains.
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
    // After clearing, the saved state still holds a MIDI_MAPPINGS list, now empty.
    const auto saved = processor.copyStateForSaving().getChildWithName ("MIDI_MAPPINGS");
    EXPECT_TRUE (saved.isValid());
    EXPECT_EQ (saved.getNumChildren(), 0);
}

TEST_F (MidiLearnTest, FullQueueDropsTheNewestChange)
{
    learn (1, 1, "lopassFreq");
    juce::MidiBuffer midi;
    // The 511 changes of value 10 fill the queue, so the later 127 is dropped and the tick applies
    // 10/127.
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

TEST (StoredMidiMappings, OnlyControllersAndChannelsThatAreNumbersInRangeAreKept)
{
    const std::pair<const char*, bool> rows[] = {
        {R"(cc="0" ch="1")", true},
        {R"(cc="127" ch="16")", true},
        {R"(cc="007" ch="2")", true},
        {R"(cc="128" ch="1")", false},
        {R"(cc="-1" ch="1")", false},
        {R"(cc="5" ch="0")", false},
        {R"(cc="5" ch="17")", false},
        {R"(cc="abc" ch="1")", false}, // JUCE reads text as 0
        {R"(cc="" ch="1")", false},
        {R"(cc="5.5" ch="1")", false},
        {R"(cc=" 5" ch="1")", false},
        {R"(cc="1e1" ch="1")", false},
        {R"(cc="4294967370" ch="1")", false}, // 74 once wrapped into an int
        {R"(cc="5" ch="1x")", false},
        {R"(ch="1")", false},
        {R"(cc="5")", false},
    };
    for (const auto& [attributes, kept] : rows)
    {
        const auto state = juce::ValueTree::fromXml (juce::String ("<PARAMETERS><MIDI_MAPPINGS><MAP ") + attributes +
                                                     " param=\"mix\"/></MIDI_MAPPINGS></PARAMETERS>");
        const auto mappings = MidiLearnManager::readMappings (state);
        ASSERT_EQ (mappings.size(), kept ? 1u : 0u) << attributes;
        if (kept)
        {
            const auto map = state.getChild (0).getChild (0);
            // Kept values must equal the attribute text read as an integer, so "007" becomes 7.
            EXPECT_EQ (mappings[0].cc, map.getProperty ("cc").toString().getIntValue()) << attributes;
            EXPECT_EQ (mappings[0].channel, map.getProperty ("ch").toString().getIntValue()) << attributes;
            EXPECT_EQ (mappings[0].paramId, "mix");
        }
    }

    // Numbers set in a tree in memory are checked the same way.
    juce::ValueTree state ("PARAMETERS"), list ("MIDI_MAPPINGS");
    // Out of these three, controller 200 and channel 0 are out of range, so only 74 on channel 1
    // remains.
    for (const auto& [cc, channel] : {std::pair{74, 1}, {200, 1}, {74, 0}})
        list.appendChild (juce::ValueTree ("MAP", {{"cc", cc}, {"ch", channel}, {"param", "mix"}}), nullptr);
    state.appendChild (list, nullptr);
    ASSERT_EQ (MidiLearnManager::readMappings (state).size(), 1u);
    EXPECT_EQ (MidiLearnManager::readMappings (state)[0].cc, 74);
}

TEST_F (MidiLearnTest, LoadedMappingsKeepUnknownTargetsAndTheLaterDuplicateWins)
{
    const auto state =
        juce::ValueTree::fromXml ("<PARAMETERS><MIDI_MAPPINGS><MAP cc=\"5\" ch=\"1\" param=\"mix\"/>"
                                  "<MAP cc=\"5\" ch=\"1\" param=\"pageNum\"/><MAP cc=\"7\" ch=\"1\" param=\"nothing\"/>"
                                  "<MAP cc=\"9\" ch=\"1\" param=\"gateMix\"/></MIDI_MAPPINGS>"
                                  "<MIDI_MAPPINGS><MAP cc=\"8\" ch=\"1\" param=\"mix\"/></MIDI_MAPPINGS></PARAMETERS>");
    manager().setMappings (MidiLearnManager::readMappings (state)); // the first list only
    const auto mappings = manager().getMappings();
    // All four entries of the first list are kept, including the repeated controller 5 and the
    // unknown target "nothing".
    ASSERT_EQ (mappings.size(), 4u);
    EXPECT_EQ (mappings[2].paramId, "nothing");

    const auto mixBefore = normalised ("mix");
    manager().processMidi (controlChange (1, 5, 127));
    manager().processMidi (controlChange (1, 8, 127));
    tick();
    // Controller 5 on channel 1 maps to both mix and pageNum, and the later mapping, pageNum,
    // takes the value. Controller 8 appears only in the second list, which is not read, so mix
    // stays unchanged.
    EXPECT_EQ (processor.apvts.getRawParameterValue ("pageNum")->load(), 8.0f);
    EXPECT_EQ (normalised ("mix"), mixBefore);

    // A save writes every kept mapping back, in one list.
    auto saved = juce::ValueTree ("PARAMETERS");
    saved.appendChild (juce::ValueTree ("MIDI_MAPPINGS"), nullptr);
    saved.appendChild (juce::ValueTree ("MIDI_MAPPINGS"), nullptr);
    // Writing merges the two existing MIDI_MAPPINGS children into one list holding all four
    // mappings.
    manager().writeMappingsTo (saved);
    ASSERT_EQ (saved.getNumChildren(), 1);
    EXPECT_EQ (saved.getChild (0).getNumChildren(), 4);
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
    // The one change counted came from startLearning. With onChange cleared, the capture still
    // happens without a callback, and no mapping exists because nothing was assigned.
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (manager().getMappings().empty());
}
