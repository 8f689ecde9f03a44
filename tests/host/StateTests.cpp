/*
 * Tests the plug-in's saved state as a VST3 host sees it, through the JUCE hosting extensions.
 * presetOf fetches the VST3 preset the hosted client builds, and componentStateOf walks that
 * preset's chunk list to pull out the "Comp" chunk. setComponentState works the other way: it
 * wraps a block in a one-chunk preset and hands it back. blockText checks and unpacks the
 * plug-in's own block, and makeBlock builds one, with a chosen count so the tests can forge
 * malformed blocks. settle runs after every change so that the next read sees the result.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The VST3 preset file wraps the component's state: "VST3", version, class id, list offset, chunks, chunk list.
constexpr size_t presetHeaderSize = 4 + 4 + 32 + 8;

// Returns an empty block if the instance offers no VST3 client, since the visitor then never fills
// it.
juce::MemoryBlock presetOf (juce::AudioPluginInstance& plugin)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { preset = client.getPreset(); }
        juce::MemoryBlock preset;
    } visitor;
    plugin.getExtensions (visitor);
    return visitor.preset;
}

juce::int64 readInt64 (const juce::MemoryBlock& block, size_t offset)
{
    return (juce::int64)juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (block.getData()) + offset);
}

/** The component state the plug-in wrote, as a VST3 host stores it. */
juce::MemoryBlock componentStateOf (juce::AudioPluginInstance& plugin)
{
    const auto preset = presetOf (plugin);
    if (preset.getSize() < presetHeaderSize)
        return {};
    // The chunk list's offset is the header's last eight bytes, at offset 40 of the 48-byte
    // header.
    const auto list = (size_t)readInt64 (preset, presetHeaderSize - 8);
    // The count follows the four-byte "List" tag.
    const auto count = (int)juce::ByteOrder::littleEndianInt (static_cast<const char*> (preset.getData()) + list + 4);
    for (int i = 0; i < count; ++i)
    {
        // Each list entry is 20 bytes: a four-byte chunk id, an eight-byte offset and an
        // eight-byte size, starting after the tag and count.
        const auto entry = list + 8 + (size_t)i * 20;
        if (std::memcmp (static_cast<const char*> (preset.getData()) + entry, "Comp", 4) == 0)
            return {static_cast<const char*> (preset.getData()) + readInt64 (preset, entry + 4),
                    (size_t)readInt64 (preset, entry + 12)};
    }
    // No "Comp" entry gives an empty block, which blockText then reads as empty text.
    return {};
}

/** Hands `state` to the plug-in as a host restoring a project does. */
void setComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
{
    const auto own = presetOf (plugin);
    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1);
    // The class id sits at bytes 8 to 39 of the plug-in's own preset, after the tag and version.
    out.write (static_cast<const char*> (own.getData()) + 8, 32); // this plug-in's class id
    // The state goes straight after the 48-byte header, so the list follows it; a 100-byte state
    // puts the list at 148.
    out.writeInt64 ((juce::int64) (presetHeaderSize + state.getSize()));
    out.write (state.getData(), state.getSize());
    out.write ("List", 4);
    out.writeInt (1);
    out.write ("Comp", 4);
    out.writeInt64 ((juce::int64)presetHeaderSize);
    out.writeInt64 ((juce::int64)state.getSize());

    struct Visitor : juce::ExtensionsVisitor
    {
        explicit Visitor (juce::MemoryBlock p) : preset (std::move (p)) {}
        void visitVST3Client (const VST3Client& client) override { client.setPreset (preset); }
        juce::MemoryBlock preset;
    } visitor (out.getMemoryBlock());
    plugin.getExtensions (visitor);
}

/** Kelvane's own block at the start of the component state: "VC2!", n, n bytes of XML, 0. */
juce::String blockText (const juce::MemoryBlock& state)
{
    // Nine bytes is the least that holds the magic, the count and the closing zero.
    if (state.getSize() < 9)
        return {};
    const auto* bytes = static_cast<const char*> (state.getData());
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    // A count of n needs at least 9 + n bytes with a zero at 8 + n; for 100 bytes of text that is
    // 109 bytes with the zero at 108.
    if (std::memcmp (bytes, "VC2!", 4) != 0 || state.getSize() < 9 + (size_t)length || bytes[8 + length] != 0)
        return {};
    return juce::String::fromUTF8 (bytes + 8, (int)length);
}

// The declared count is written as given, so a test can make it disagree with the text that
// follows.
juce::MemoryBlock makeBlock (const juce::String& text, juce::uint32 declaredLength)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int)declaredLength);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock makeBlock (const juce::String& text)
{
    return makeBlock (text, (juce::uint32)text.getNumBytesAsUTF8());
}

// Processes one silent stereo block of 512 samples with the given MIDI, then runs the message loop
// for up to 100 ms so that queued messages are handled before the test reads anything back.
void settle (juce::AudioPluginInstance& plugin, juce::MidiBuffer midi = {})
{
    juce::AudioBuffer<float> audio (2, 512);
    audio.clear();
    plugin.processBlock (audio, midi);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}

/** A state that differs from a fresh one everywhere a host can see: values, preset properties, mappings. */
juce::String customisedState (const juce::String& freshText)
{
    // Expects fresh text that parses and holds a MIDI_MAPPINGS element.
    auto xml = juce::parseXML (freshText);
    xml->setAttribute ("presetName", "93-Presence Bliss");
    xml->setAttribute ("presetIndex", 92);
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");
        if (id == "gateMix" || id == "mix" || id == "lopassFreqRange")
            param->setAttribute ("value", id == "lopassFreqRange" ? 2715.35546875 : 37.5);
        if (id == "pageNum")
            param->setAttribute ("value", 6.0);
    }
    auto* mappings = xml->getChildByName ("MIDI_MAPPINGS");
    auto* map = mappings->createNewChildElement ("MAP");
    map->setAttribute ("cc", 74);
    map->setAttribute ("ch", 1);
    map->setAttribute ("param", "lopassFreq");
    // Single-line output matches the form of a fresh block, which the first test requires to have
    // no line breaks.
    return xml->toString (juce::XmlElement::TextFormat().singleLine());
}
} // namespace

TEST (HostedState, FreshBlockIsMagicCountTextAndZero)
{
    auto plugin = loadKelvane();
    ASSERT_NE (plugin, nullptr);
    const auto state = componentStateOf (*plugin);
    // More than nine bytes means the block holds some text, not just the magic, count and zero.
    ASSERT_GT (state.getSize(), 9u);
    EXPECT_EQ (std::memcmp (state.getData(), "VC2!", 4), 0);

    const auto text = blockText (state); // checks the count and the 0 after the text
    ASSERT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS>"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    int params = 0;
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        params += param != nullptr ? 1 : 0;
    EXPECT_EQ (params, 278);
    EXPECT_NE (xml->getChildByName ("MIDI_MAPPINGS"), nullptr);
}

TEST (HostedState, RoundTripIntoAFreshInstanceRestoresEverything)
{
    auto source = loadKelvane();
    ASSERT_NE (source, nullptr);
    // The customised state goes into the first instance, and that instance's own saved block then
    // becomes the reference.
    setComponentState (*source, makeBlock (customisedState (blockText (componentStateOf (*source)))));
    settle (*source);
    const auto saved = componentStateOf (*source);
    const auto savedText = blockText (saved);
    ASSERT_TRUE (savedText.contains ("presetName=\"93-Presence Bliss\" presetIndex=\"92\""));
    ASSERT_TRUE (savedText.contains ("<MAP cc=\"74\" ch=\"1\" param=\"lopassFreq\"/>"));

    auto restored = loadKelvane();
    ASSERT_NE (restored, nullptr);
    setComponentState (*restored, saved);
    settle (*restored);
    // The restored instance must write back the same text byte for byte.
    EXPECT_EQ (blockText (componentStateOf (*restored)), savedText);

    for (auto* parameter : source->getParameters())
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
        ASSERT_NE (hosted, nullptr);
        // Looks parameters up by index, so both instances are expected to list them in the same
        // order.
        auto* twin = restored->getParameters()[parameter->getParameterIndex()];
        EXPECT_EQ (twin->getValue(), parameter->getValue()) << hosted->getParameterID();
    }
    // The 37.5 written for gateMix reads back as 0.375 normalised.
    EXPECT_FLOAT_EQ (findHostedParameter (*restored, "gateMix")->getValue(), 0.375f);
}

TEST (HostedState, MalformedBlocksChangeNothing)
{
    auto plugin = loadKelvane();
    ASSERT_NE (plugin, nullptr);
    const auto good = customisedState (blockText (componentStateOf (*plugin)));
    setComponentState (*plugin, makeBlock (good));
    settle (*plugin);
    const auto before = blockText (componentStateOf (*plugin));
    ASSERT_TRUE (before.contains ("presetIndex=\"92\""));

    // Truncates a copy of a block to the given size.
    auto cut = [] (juce::MemoryBlock block, size_t size)
    {
        block.setSize (size);
        return block;
    };
    auto wrongMagic = makeBlock (good);
    std::memcpy (wrongMagic.getData(), "VC1!", 4);
    // This text differs from the loaded one in gateMix, so any case that did load would change the
    // saved text.
    const juce::String other = good.replace ("gateMix\" value=\"37.5", "gateMix\" value=\"99.0");

    // In the count-past-the-end case, the count claims 4000 bytes more than the text, and the
    // block is cut to about half the text. The 2^31 case tests a count with its top bit set. The
    // unparsable case drops the last 20 characters, and the wrong-root case renames the root
    // element.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        {"short", cut (makeBlock (other), 6)},
        {"wrong magic", wrongMagic},
        {"count past the end",
         cut (makeBlock (other, (juce::uint32)other.getNumBytesAsUTF8() + 4000), 8 + (size_t)other.length() / 2)},
        {"count of 2^31", makeBlock (other, 0x80000000u)},
        {"unparsable", makeBlock (other.substring (0, other.length() - 20))},
        {"wrong root", makeBlock (other.replace ("PARAMETERS", "PRESET"))},
    };
    for (const auto& [name, block] : cases)
    {
        setComponentState (*plugin, block);
        settle (*plugin);
        // Cases run one after another on the same instance, so each must leave the text exactly as
        // it was after the good load.
        EXPECT_TRUE (blockText (componentStateOf (*plugin)) == before) << name;
    }
}

TEST (HostedState, NotANumberFromTheHostReachesNeitherTheStateNorTheAudio)
{
    auto plugin = loadKelvane();
    ASSERT_NE (plugin, nullptr);
    auto* mix = findHostedParameter (*plugin, "mix");
    ASSERT_NE (mix, nullptr);
    // Sets a known finite value before the NaN arrives.
    mix->setValueNotifyingHost (0.5f);
    settle (*plugin);
    mix->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    settle (*plugin);

    const auto xml = juce::parseXML (blockText (componentStateOf (*plugin)));
    ASSERT_NE (xml, nullptr);
    // Every value attribute must be finite, not only the one for mix.
    for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        EXPECT_TRUE (std::isfinite (param->getDoubleAttribute ("value"))) << param->toString();

    // A sine input, so a non-finite value in the signal path would show in the output.
    juce::AudioBuffer<float> audio (2, 512);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, std::sin (0.01f * (float)i));
    juce::MidiBuffer midi;
    plugin->processBlock (audio, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (audio.getSample (c, i))) << c << ":" << i;
}

TEST (HostedMidiLearn, RestoredMappingDrivesItsParameterWithoutAnEditor)
{
    auto plugin = loadKelvane();
    ASSERT_NE (plugin, nullptr);
    setComponentState (*plugin, makeBlock (customisedState (blockText (componentStateOf (*plugin)))));
    settle (*plugin);
    auto* lopassFreq = findHostedParameter (*plugin, "lopassFreq");
    ASSERT_NE (lopassFreq, nullptr);
    const auto before = lopassFreq->getValue();

    juce::MidiBuffer otherChannel;
    // The mapping is for channel 1, so CC 74 on channel 2 must leave the parameter alone.
    otherChannel.addEvent (juce::MidiMessage::controllerEvent (2, 74, 127), 0);
    settle (*plugin, otherChannel);
    EXPECT_EQ (lopassFreq->getValue(), before);

    juce::MidiBuffer mapped;
    mapped.addEvent (juce::MidiMessage::controllerEvent (1, 74, 64), 0);
    settle (*plugin, mapped);
    // A controller value of 64 maps to 64/127, about 0.504.
    EXPECT_NEAR (lopassFreq->getValue(), 64.0f / 127.0f, 1.0e-4f);
}
