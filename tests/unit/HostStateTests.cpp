/*
 * Tests the block the processor hands the host: the four bytes "VC2!", a four-byte little-endian
 * count of the text's bytes, the UTF-8 XML text on one line, and a closing 0. The helpers build
 * such blocks by hand with any count, pull the text back out, move parameters, teach the MIDI
 * learn manager a controller, and take a snapshot of the tree and mappings so two processors can
 * be compared. Each test saves through getStateInformation and loads through setStateInformation
 * or parseStateBlock. Together they check that a round trip restores everything, that a refused
 * block changes nothing, that odd values are defaulted or clamped, and that saving leaves the live
 * tree alone.
 */
#include "HostState.h"
#include "ProcessorHarness.h"
#include "ParameterTable.h"
#include "PluginProcessor.h"
#include "XmlSafety.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace
{
// Returns a new block on each call, so a test can save the same processor before and after a
// change and compare the two.
juce::MemoryBlock stateOf (BNKelvaneAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** "VC2!", the given byte count, the bytes and a 0, as a host would store them. */
juce::MemoryBlock makeBlock (const char* bytes, size_t count, juce::uint32 declaredLength)
{
    // The declared count is taken apart from the byte count so a test can write a count that
    // disagrees with the data; the block is always count + 9 bytes long.
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    // writeInt takes the bits of the unsigned count as they are, so 0x80000000 and 0xffffffff
    // reach the block unchanged, low byte first.
    out.writeInt ((int)declaredLength);
    out.write (bytes, count);
    // The closing 0 is not part of the declared count, matching the layout checked in the
    // fresh-block test.
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock makeBlock (const juce::String& text, juce::uint32 declaredLength)
{
    // The count is in UTF-8 bytes, not characters, because that is what the block's count field
    // measures.
    return makeBlock (text.toRawUTF8(), text.getNumBytesAsUTF8(), declaredLength);
}

juce::MemoryBlock makeBlock (const juce::String& text)
{
    return makeBlock (text, (juce::uint32)text.getNumBytesAsUTF8());
}

template <size_t size> juce::MemoryBlock makeBlock (const char (&bytes)[size])
{
    // size - 1 drops only the literal's own terminating 0; the bytes go in raw, so embedded zeros
    // and bytes that are not valid UTF-8 survive. For "<PARAM\0ETERS/>" the array holds 15 chars
    // and 14 are written, the inner 0 among them.
    return makeBlock (bytes, size - 1, (juce::uint32)size - 1);
}

juce::String textOf (const juce::MemoryBlock& block)
{
    // Skips the 8-byte header and the closing 0 (hence size - 9); it goes by the block's size and
    // never reads the count field.
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int)block.getSize() - 9);
}

void setPlain (BNKelvaneAudioProcessor& processor, const juce::String& id, float plain)
{
    auto* parameter = processor.apvts.getParameter (id);
    // The host-facing setter takes a 0..1 value, so the plain value is mapped through the
    // parameter's own range first.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

void mapController (MidiLearnManager& manager, int cc, int channel, const juce::String& paramId)
{
    // Runs the learn steps in order: start learning, feed one controller message at sample 0, run
    // the timer callback directly rather than waiting on a timer, assign the parameter, then leave
    // learning mode.
    manager.startLearning();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (channel, cc, 1), 0);
    manager.processMidi (midi);
    manager.timerCallback();
    manager.assignMapping (paramId);
    manager.cancelLearning();
}

/** Everything a block restores: the whole tree (values flushed in) and the manager's mappings. */
juce::String snapshot (BNKelvaneAudioProcessor& processor)
{
    // copyState is used so pending parameter values are in the tree; the mappings are then
    // appended in their order, so two snapshots match only if tree, mapping contents and mapping
    // order all match.
    auto text = processor.apvts.copyState().toXmlString();
    for (const auto& m : processor.midiLearnManager.getMappings())
        text << "\n" << m.cc << "/" << m.channel << "/" << m.paramId;
    return text;
}
} // namespace

TEST (HostStateBlock, FreshBlockIsMagicCountOneLineOfXmlAndZero)
{
    BNKelvaneAudioProcessor processor;
    const auto block = stateOf (processor);
    const auto* bytes = static_cast<const char*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    // The count covers only the text: the block size minus the 8-byte header and the closing 0.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32)block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = textOf (block);
    // The saved text must be a single line, with no carriage return or line feed anywhere.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS>"));
    EXPECT_TRUE (text.endsWith ("<MIDI_MAPPINGS/></PARAMETERS>"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // One PARAM per parameter plus the single MIDI_MAPPINGS element.
    EXPECT_EQ (xml->getNumChildElements(), numParameters + 1);
    juce::String previousId;
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");
        EXPECT_LT (previousId.compare (id), 0) << id; // ascending by code point
        previousId = id;
    }
}

TEST (HostStateBlock, RoundTripIntoAFreshInstanceRestoresEverything)
{
    BNKelvaneAudioProcessor source;
    for (int i = 0; i < numParameters; ++i) // every parameter off its default, at a legal value
    {
        auto* parameter = source.apvts.getParameter (ParameterIdStrings::id (i));
        // Spreads the positions over 0..1 in steps of 0.01; for example i = 3 gives 111 % 101 =
        // 10, a position of 0.10.
        const auto position = (float)((i * 37) % 101) / 100.0f;
        // Going from 0..1 to the plain value and back snaps the position onto a value the
        // parameter can hold, so the restored parameter can report exactly the same normalised
        // value.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (parameter->convertFrom0to1 (position)));
    }
    source.apvts.state.setProperty ("presetName", "Live Set", nullptr);
    source.apvts.state.setProperty ("presetIndex", 17, nullptr);
    // Channels 1 and 16 cover both ends of the MIDI channel range.
    mapController (source.midiLearnManager, 74, 1, "lopassFreq");
    mapController (source.midiLearnManager, 20, 16, "pageNum");

    BNKelvaneAudioProcessor restored;
    const auto block = stateOf (source);
    restored.setStateInformation (block.getData(), (int)block.getSize());

    for (int i = 0; i < numParameters; ++i)
    {
        const auto& id = ParameterIdStrings::id (i);
        EXPECT_EQ (restored.apvts.getParameter (id)->getValue(), source.apvts.getParameter (id)->getValue()) << id;
    }
    EXPECT_EQ (restored.apvts.state.getProperty ("presetName").toString(), "Live Set");
    EXPECT_EQ ((int)restored.apvts.state.getProperty ("presetIndex"), 17);
    const auto mappings = restored.midiLearnManager.getMappings();
    ASSERT_EQ (mappings.size(), 2u);
    // The mappings come back in the order they were learned.
    EXPECT_EQ (mappings[0].cc, 74);
    EXPECT_EQ (mappings[0].channel, 1);
    EXPECT_EQ (mappings[0].paramId, "lopassFreq");
    EXPECT_EQ (mappings[1].paramId, "pageNum");
    EXPECT_EQ (snapshot (restored), snapshot (source));
}

TEST (HostStateBlock, MalformedBlocksChangeNothing)
{
    BNKelvaneAudioProcessor source;
    // The good text carries a gateMix of 40, which the loading processor does not have, so a block
    // wrongly accepted would show up in the snapshot.
    setPlain (source, "gateMix", 40.0f);
    const auto good = textOf (stateOf (source));

    BNKelvaneAudioProcessor processor;
    setPlain (processor, "mix", 61.0f);
    processor.apvts.state.setProperty ("presetName", "Kept", nullptr);
    mapController (processor.midiLearnManager, 74, 1, "lopassFreq");
    // Mix, preset name and one mapping all differ from a fresh instance; every case below must
    // leave exactly this snapshot.
    const auto before = snapshot (processor);

    auto withMagic = [] (const char* magic, const juce::String& text)
    {
        auto block = makeBlock (text);
        std::memcpy (block.getData(), magic, 4);
        return block;
    };
    auto firstBytes = [] (const juce::MemoryBlock& block, size_t count)
    { return juce::MemoryBlock (block.getData(), count); };
    // \xc3 is a UTF-8 lead byte, but the quote after it is not a continuation byte.
    const char notUtf8[] = "<PARAMETERS presetName=\"\xc3\"/>";
    // The zero sits inside the declared text, ahead of the closing 0.
    const char zeroInside[] = "<PARAM\0ETERS/>";

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        {"empty", {}},
        {"8 bytes", firstBytes (makeBlock (good), 8)},
        {"wrong magic", withMagic ("VC3!", good)},
        {"count 0", makeBlock (good, 0)},
        {"count 2^31", makeBlock (good, 0x80000000u)},
        {"count 2^32-1", makeBlock (good, 0xffffffffu)},
        {"cut short", firstBytes (makeBlock (good), 8 + (size_t)good.length() / 2)},
        {"count past a cut",
         [&]
         {
             // Only the first 200 bytes are written while the count claims the whole text, and
             // dropping the last byte removes the closing 0 as well, so neither the count nor a
             // terminator marks where the data ends.
             auto b = makeBlock (good.substring (0, 200), (juce::uint32)good.length());
             b.setSize (b.getSize() - 1);
             return b;
         }()},
        {"unparsable", makeBlock ("<PARAMETERS><PARAM id=")},
        {"not xml", makeBlock ("hello")},
        {"wrong root", makeBlock (good.replace ("PARAMETERS", "PRESET"))},
        {"not UTF-8", makeBlock (notUtf8)},
        {"zero inside the text", makeBlock (zeroInside)},
        {"cut inside the closing tag", makeBlock (good.dropLastCharacters (5))},
        // Found by fuzzing: JUCE's parser never returns from this one.
        {"instruction inside the root", makeBlock ("<?xm ?>\r\n\r\n<PARAMETERS>\rlue=\"1.0\"/><?x\"?>=essor>\r\n")},
        {"nested too deep", makeBlock ("<PARAMETERS>" + juce::String::repeatedString ("<a>", 100000) +
                                       juce::String::repeatedString ("</a>", 100000) + "</PARAMETERS>")},
        {"document type", makeBlock ("<!DOCTYPE PARAMETERS [<!ENTITY a \"b\">]><PARAMETERS>&a;</PARAMETERS>")},
        // Found by fuzzing: JUCE's number reader overflows an int on a long exponent.
        {"long exponent", makeBlock (good.replace ("value=\"40.0\"", "value=\"1e99999999999\""))},
        {"long exponent after a sign", makeBlock (good.replace ("value=\"40.0\"", "value=\" -4.0E+99999999999\""))},
        {"long exponent behind a reference",
         makeBlock (good.replace ("value=\"40.0\"", "value=\"1&#101;99999999999\""))},
        {"longer than any state", makeBlock (good + juce::String::repeatedString (" ", maxUntrustedXmlBytes))},
    };
    for (const auto& [name, block] : cases)
    {
        // One processor takes every case in turn, so a case that changed anything would also show
        // in every later comparison.
        processor.setStateInformation (block.getData(), (int)block.getSize());
        EXPECT_EQ (snapshot (processor), before) << name;
    }
}

TEST (HostStateBlock, NumbersWithShortExponentsAndTextThatOnlyLooksLikeOneAreRead)
{
    BNKelvaneAudioProcessor processor;
    // 2.5e0001 reads as 25 and 4000e-2 as 40, while the e-numbers in the preset name stay plain
    // text.
    const auto block =
        makeBlock ("<PARAMETERS presetName=\"Take e123456 2e99999\"><PARAM id=\"mix\" value=\"2.5e0001\"/>"
                   "<PARAM id=\"gateMix\" value=\"4000e-2\"/></PARAMETERS>");
    processor.setStateInformation (block.getData(), (int)block.getSize());
    EXPECT_EQ (processor.apvts.getRawParameterValue ("mix")->load(), 25.0f);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("gateMix")->load(), 40.0f);
    EXPECT_EQ (processor.apvts.state.getProperty ("presetName").toString(), "Take e123456 2e99999");
}

TEST (HostStateBlock, SavingLeavesTheLiveTreeAsItIs)
{
    BNKelvaneAudioProcessor processor;
    mapController (processor.midiLearnManager, 74, 1, "lopassFreq");
    processor.apvts.copyState(); // JUCE writes pending parameter values into its tree here

    struct ChangeCounter : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { ++changes; }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { ++changes; }
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { ++changes; }
        int changes = 0;
    } counter;
    // A ValueTree copy shares the processor's tree, so the listener hears every change made to the
    // live state.
    auto live = processor.apvts.state;
    live.addListener (&counter);
    const auto before = live.toXmlString();

    const auto text = textOf (stateOf (processor));
    EXPECT_TRUE (text.contains ("<MIDI_MAPPINGS><MAP cc=\"74\" ch=\"1\" param=\"lopassFreq\"/></MIDI_MAPPINGS>"));
    // Counting changes catches a save that adds the mappings element to the live tree and removes
    // it again, which comparing the XML alone would miss.
    EXPECT_EQ (counter.changes, 0);
    EXPECT_EQ (live.toXmlString(), before);
    live.removeListener (&counter);
}

TEST (HostStateBlock, LoadUsesTheFirstMappingListAndLeavesNoneInTheLiveTree)
{
    BNKelvaneAudioProcessor processor;
    // Three mapping lists: the first holds one usable entry and one with an unreadable controller,
    // the others come after a parameter.
    const auto block =
        makeBlock ("<PARAMETERS><MIDI_MAPPINGS><MAP cc=\"74\" ch=\"1\" param=\"lopassFreq\"/>"
                   "<MAP cc=\"abc\" ch=\"1\" param=\"mix\"/></MIDI_MAPPINGS><PARAM id=\"mix\" value=\"25.0\"/>"
                   "<MIDI_MAPPINGS><MAP cc=\"20\" ch=\"1\" param=\"gateMix\"/></MIDI_MAPPINGS>"
                   "<MIDI_MAPPINGS/></PARAMETERS>");
    processor.setStateInformation (block.getData(), (int)block.getSize());

    const auto mappings = processor.midiLearnManager.getMappings();
    ASSERT_EQ (mappings.size(), 1u);
    EXPECT_EQ (mappings[0].paramId, "lopassFreq");
    // Loaded mappings go to the manager; no MIDI_MAPPINGS child stays in the tree.
    EXPECT_FALSE (processor.apvts.state.getChildWithName ("MIDI_MAPPINGS").isValid());

    // Saved again: one list, at the end, without the unreadable controller written back as 0.
    const auto text = textOf (stateOf (processor));
    EXPECT_TRUE (
        text.endsWith ("<MIDI_MAPPINGS><MAP cc=\"74\" ch=\"1\" param=\"lopassFreq\"/></MIDI_MAPPINGS></PARAMETERS>"));
    EXPECT_EQ (text.indexOf ("<MIDI_MAPPINGS"), text.lastIndexOf ("<MIDI_MAPPINGS"));
    EXPECT_FALSE (text.contains ("cc=\"0\""));
}

TEST (HostStateBlock, InvalidUtf8IsRefusedWithoutReadingPastTheBlock)
{
    // A lead byte at the very end promises continuation bytes that are not there.
    const char bytes[] = {'V', 'C', '2', '!', 3, 0, 0, 0, '<', 'a', '\xe2'};
    // The count of 3 covers "<a" and the lead byte \xe2, and no closing 0 follows, so the parser
    // must stop within the 11 bytes given and return nullptr.
    EXPECT_EQ (parseStateBlock (bytes, (int)sizeof (bytes)), nullptr);
}

TEST (HostStateBlock, CountBeyondTheDataReadsWhatIsThere)
{
    BNKelvaneAudioProcessor source;
    setPlain (source, "gateMix", 40.0f);
    auto block = stateOf (source);
    // The second 32-bit word is the count field, here pushed 1000 past the data.
    static_cast<juce::uint32*> (block.getData())[1] += 1000; // the trailing 0 still ends the text

    BNKelvaneAudioProcessor processor;
    // The load still reads the text up to the closing 0 and restores gateMix.
    processor.setStateInformation (block.getData(), (int)block.getSize());
    EXPECT_EQ (processor.apvts.getRawParameterValue ("gateMix")->load(), 40.0f);
}

TEST (HostStateBlock, LowerCaseRootIsAcceptedAndBecomesTheType)
{
    BNKelvaneAudioProcessor processor;
    // The root name is matched without regard to case.
    const auto block = makeBlock ("<parameters><PARAM id=\"mix\" value=\"25.0\"/></parameters>");
    processor.setStateInformation (block.getData(), (int)block.getSize());
    EXPECT_EQ (processor.apvts.getRawParameterValue ("mix")->load(), 25.0f);
    EXPECT_EQ (processor.apvts.state.getType().toString(), "parameters");
}

TEST (HostStateBlock, PartialBlockKeepsOtherValuesAndClearsMappings)
{
    BNKelvaneAudioProcessor processor;
    setPlain (processor, "gateMix", 40.0f);
    mapController (processor.midiLearnManager, 74, 1, "lopassFreq");

    // Holds mix, an id no parameter has, and output at 99, above its range.
    const auto block =
        makeBlock ("<PARAMETERS><PARAM id=\"mix\" value=\"25.0\"/><PARAM id=\"noSuchThing\" value=\"1.0\"/>"
                   "<PARAM id=\"output\" value=\"99.0\"/></PARAMETERS>");
    processor.setStateInformation (block.getData(), (int)block.getSize());
    EXPECT_EQ (processor.apvts.getRawParameterValue ("mix")->load(), 25.0f);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("output")->load(), 24.0f);  // clamped
    // A parameter the block does not mention keeps its current value and is not reset to its
    // default.
    EXPECT_EQ (processor.apvts.getRawParameterValue ("gateMix")->load(), 40.0f); // not its default
    // The block has no mapping list, so the load leaves the manager with none.
    EXPECT_TRUE (processor.midiLearnManager.getMappings().empty());

    const auto written = textOf (stateOf (processor));
    EXPECT_TRUE (written.endsWith ("<MIDI_MAPPINGS/></PARAMETERS>"));
    // The unknown PARAM stays in the tree and is written back on the next save.
    EXPECT_TRUE (written.contains ("noSuchThing"));
}

TEST (HostStateBlock, ValuesThatAreNotFiniteLoadAsTheDefaultAndHugeOnesAreClamped)
{
    // 1e39 is a finite double but overflows a float.
    const std::pair<const char*, float> cases[] = {{"nan", 0.0f},  {"NaN", 0.0f},   {"inf", 0.0f},
                                                   {"-inf", 0.0f}, {"1e39", 24.0f}, {"-1e39", -24.0f}};
    for (const auto& [stored, expected] : cases)
    {
        BNKelvaneAudioProcessor processor;
        // These three are moved off their defaults and flushed into the tree, so a value that
        // loads as the default is told apart from one that was simply kept.
        setPlain (processor, "input", 6.0f);
        setPlain (processor, "gateFollow", 1.0f);
        setPlain (processor, "limiterOutput", 24.0f);
        processor.apvts.copyState(); // JUCE writes pending parameter values into its tree here
        const juce::String value (stored);
        juce::String text ("<PARAMETERS>");
        // output stays at its default, limiterOutput at the top of its range for 1e39
        for (const char* id : {"input", "gateFollow", "output", "limiterOutput"})
            text << "<PARAM id=\"" << id << "\" value=\"" << value << "\"/>";
        const auto block = makeBlock (text + "</PARAMETERS>");
        processor.setStateInformation (block.getData(), (int)block.getSize());

        // The tree holds values the parameters can take even where a parameter did not change, so nothing
        // writes its own value over the stored one before the next save.
        for (const auto& child : processor.apvts.state)
        {
            const auto* parameter = processor.apvts.getParameter (child.getProperty ("id").toString());
            const auto stateValue = (double)child.getProperty ("value");
            ASSERT_NE (parameter, nullptr);
            EXPECT_TRUE (stateValue >= parameter->getNormalisableRange().start &&
                         stateValue <= parameter->getNormalisableRange().end)
                << stored << " " << child.getProperty ("id").toString();
        }
        EXPECT_EQ (processor.apvts.getRawParameterValue ("input")->load(), expected) << stored;
        // The processor's own atomic input gain follows the parameter after the load.
        EXPECT_EQ (processor.inputGainDb.load(), expected) << stored;
        // gateFollow goes to 2, the top of its range, only for 1e39; NaN, infinities and -1e39 all
        // leave it at 0.
        EXPECT_EQ (processor.apvts.getRawParameterValue ("gateFollow")->load(), expected > 0.0f ? 2.0f : 0.0f)
            << stored;

        // The next save holds only finite values, and loads as it was.
        const auto saved = stateOf (processor);
        // The next save is parsed again so every value attribute in it can be checked as finite.
        const auto xml = parseStateBlock (saved.getData(), (int)saved.getSize());
        ASSERT_NE (xml, nullptr) << stored;
        for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            EXPECT_TRUE (std::isfinite (param->getDoubleAttribute ("value"))) << stored << " " << param->toString();
        BNKelvaneAudioProcessor reloaded;
        reloaded.setStateInformation (saved.getData(), (int)saved.getSize());
        EXPECT_EQ (snapshot (reloaded), snapshot (processor)) << stored;
    }
}

TEST (HostStateBlock, NotANumberInTheSmallestBlockNeverReachesTheAudio)
{
    ProcessorHarness harness;
    const auto block = makeBlock ("<PARAMETERS><PARAM id=\"mix\" value=\"nan\"/></PARAMETERS>"); // 63 bytes
    // 54 bytes of text plus the 8-byte header and the closing 0.
    ASSERT_EQ (block.getSize(), 63u);
    harness.processor.setStateInformation (block.getData(), (int)block.getSize());
    // The NaN is refused and mix stays at its default of 100.
    EXPECT_EQ (harness.processor.mixPercent.load(), 100.0f); // the default

    // Two channels of a slow sine, 4096 samples long, rendered after the load.
    auto audio = ProcessorHarness::makeSignal (2, 4096, [] (int, int i) { return std::sin (0.01f * (float)i); });
    harness.render (audio);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (audio.getSample (c, i))) << c << ":" << i;
}

TEST (HostStateBlock, WhateverALoadAcceptsSavesAsABlockThatLoadsAgain)
{
    BNKelvaneAudioProcessor source;
    setPlain (source, "gateMix", 40.0f);
    setPlain (source, "spreadWidth", 30.0f);
    source.apvts.state.setProperty ("presetName", "Live", nullptr);
    // Found by fuzzing: an element name that is not valid UTF-8 among the parameters. JUCE takes that element
    // as the parameter its id names and writes its name back in a form no later load accepts.
    auto text =
        textOf (stateOf (source)).replace ("<MIDI_MAPPINGS/>", "<OTHER x=\"1\"/><MIDI_MAPPINGS/>").toStdString();
    const std::string param = "<PARAM id=\"spreadWidth\"";
    // The spreadWidth entry's tag becomes PAR followed by two bytes that are not valid UTF-8,
    // keeping its id and value.
    text.replace (text.find (param), param.size(), "<PAR\xc1\xb2 id=\"spreadWidth\"");

    BNKelvaneAudioProcessor processor;
    const auto loadedBlock = makeBlock (text.data(), text.size(), (juce::uint32)text.size());
    processor.setStateInformation (loadedBlock.getData(), (int)loadedBlock.getSize());
    const auto saved = stateOf (processor);
    // Whatever the load kept must save as a block that parses again.
    ASSERT_NE (parseStateBlock (saved.getData(), (int)saved.getSize()), nullptr);

    BNKelvaneAudioProcessor reloaded;
    reloaded.setStateInformation (saved.getData(), (int)saved.getSize());
    EXPECT_EQ (snapshot (reloaded), snapshot (processor));
    EXPECT_EQ (reloaded.apvts.getRawParameterValue ("gateMix")->load(), 40.0f);
    EXPECT_EQ (reloaded.apvts.state.getProperty ("presetName").toString(), "Live");
    // The foreign element is not written back.
    EXPECT_FALSE (textOf (saved).contains ("OTHER"));
}

TEST (HostStateBlock, AnElementThatIsNotAParamSetsNothingEvenWithAParametersIdAndValue)
{
    // A foreign element with a parameter's id and a value, in place of that parameter's entry or beside it (before
    // it, where a reader that takes the first match would find it). Neither sets the parameter, and the next save
    // holds the parameters' own entries, each once.
    BNKelvaneAudioProcessor source;
    setPlain (source, "spreadWidth", 30.0f);
    const auto saved = textOf (stateOf (source)).toStdString();
    const std::string entry = "<PARAM id=\"spreadWidth\"";
    ASSERT_NE (saved.find (entry), std::string::npos);

    struct Case
    {
        const char* name;
        bool replacesTheEntry;
        float expected;
    };
    // Where the foreign element replaces the entry, spreadWidth keeps the 60 the loading instance
    // had; beside it, the real entry's 30 applies and the foreign 80 is ignored.
    const Case cases[] = {
        {"OTHER", true, 60.0f}, // the value the loading instance had
        {"OTHER", false, 30.0f},
        {"PAR\xc1\xb2", true, 60.0f}, // a name that is not valid UTF-8
        {"PAR\xc1\xb2", false, 30.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.name) + (c.replacesTheEntry ? " in place of the entry" : " beside it"));
        auto text = saved;
        // In place of the entry, only the tag changes, so the foreign element keeps the entry's id
        // and its value.
        const std::string foreign = std::string ("<") + c.name + " id=\"spreadWidth\"";
        if (c.replacesTheEntry)
            text.replace (text.find (entry), entry.size(), foreign);
        else
            text.insert (text.find (entry), foreign + " value=\"80\"/>");

        BNKelvaneAudioProcessor processor;
        setPlain (processor, "spreadWidth", 60.0f);
        const auto block = makeBlock (text.data(), text.size(), (juce::uint32)text.size());
        processor.setStateInformation (block.getData(), (int)block.getSize());
        EXPECT_EQ (processor.apvts.getRawParameterValue ("spreadWidth")->load(), c.expected);

        const auto resaved = stateOf (processor);
        const auto xml = parseStateBlock (resaved.getData(), (int)resaved.getSize());
        ASSERT_NE (xml, nullptr);
        std::set<juce::String> ids;
        for (auto* child : xml->getChildIterator())
        {
            if (child->hasTagName ("MIDI_MAPPINGS"))
                continue;
            EXPECT_TRUE (child->hasTagName ("PARAM")) << child->getTagName();
            EXPECT_TRUE (ids.insert (child->getStringAttribute ("id")).second) << child->getStringAttribute ("id");
        }
        // Every parameter appears once: as many distinct ids as parameters, and one element more
        // for the mapping list.
        EXPECT_EQ (ids.size(), (size_t)numParameters);
        EXPECT_EQ (xml->getNumChildElements(), numParameters + 1);
    }
}
