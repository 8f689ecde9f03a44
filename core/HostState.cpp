/*
 * Turns the processor's state into a host state block and back again. writeStateBlock asks the
 * processor for its copy for saving, flattens it to one-line XML, and puts an 8-byte header in
 * front: the magic word, then the text's byte count, both little-endian. A zero byte ends the
 * block. parseStateBlock checks that header and passes no more bytes than the block and the count
 * both allow to parseUntrustedXml. readStateBlock accepts only the processor's state tag, then
 * restores the tree, the engine and the MIDI mappings in that order.
 */
#include "HostState.h"

#include "PluginProcessor.h"
#include "XmlSafety.h"

#include <cstring>

namespace
{
constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!" read as a little-endian word
constexpr int headerSize = 8;

void writeLittleEndian (juce::uint32 value, char* destination) noexcept
{
    // Both words are stored little-endian on every platform, so a block saved on one machine reads
    // the same on another.
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian (value);
    std::memcpy (destination, &littleEndian, sizeof (littleEndian));
}
} // namespace

void writeStateBlock (BNKelvaneAudioProcessor& processor, juce::MemoryBlock& destination)
{
    const auto xml = processor.copyStateForSaving().createXml();
    // If the XML cannot be built, `destination` is left exactly as it was.
    if (xml == nullptr)
        return;

    const auto text = xml->toString (juce::XmlElement::TextFormat().singleLine());
    const auto textBytes = text.getNumBytesAsUTF8();
    // The extra byte holds the terminating zero; for example, 100 bytes of text give a block of 8
    // + 100 + 1 = 109 bytes.
    destination.setSize (headerSize + textBytes + 1);
    auto* bytes = static_cast<char*> (destination.getData());
    writeLittleEndian (stateMagic, bytes);
    writeLittleEndian ((juce::uint32)textBytes, bytes + 4);
    std::memcpy (bytes + headerSize, text.toRawUTF8(), textBytes);
    bytes[headerSize + textBytes] = 0;
}

std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes)
{
    // A block of header only, or shorter, holds no text, so it is refused the same way as null
    // data.
    if (data == nullptr || sizeInBytes <= headerSize)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return nullptr;

    // A count of 2^31 or more reads as negative and is refused, like 0.
    const auto declaredLength = (juce::int32)juce::ByteOrder::littleEndianInt (bytes + 4);
    if (declaredLength <= 0)
        return nullptr;

    // The smaller of the bytes actually present and the declared count is used, so a lying count
    // cannot read past the block: a 50-byte block that declares 100 parses 42 bytes.
    return parseUntrustedXml (bytes + headerSize, juce::jmin (sizeInBytes - headerSize, (int)declaredLength));
}

void readStateBlock (BNKelvaneAudioProcessor& processor, const void* data, int sizeInBytes)
{
    const auto xml = parseStateBlock (data, sizeInBytes);
    // The tag is compared ignoring case; any other root leaves the processor untouched.
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase (BNKelvaneAudioProcessor::stateType))
        return;

    const auto tree = juce::ValueTree::fromXml (*xml);
    // The mappings are read before the tree is handed over, because the live tree never keeps
    // them.
    auto mappings = MidiLearnManager::readMappings (tree);
    processor.replaceStateTree (tree);
    // The engine is refreshed only after the tree holds the restored values, so it reads the new
    // ones.
    processor.updateEngineFromParameters();
    processor.midiLearnManager.setMappings (std::move (mappings));
}
