#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class BNKelvaneAudioProcessor;

/** Writes the processor's whole state into a host state block ("VC2!", byte count, one-line XML, 0). */
void writeStateBlock (BNKelvaneAudioProcessor& processor, juce::MemoryBlock& destination);

/** Restores the processor from a host state block; a malformed block changes nothing. */
void readStateBlock (BNKelvaneAudioProcessor& processor, const void* data, int sizeInBytes);

/** The XML of a state block, or nullptr when the block is malformed; never reads past `sizeInBytes`. */
std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes);
