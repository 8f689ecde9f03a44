#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class BNKelvaneAudioProcessor;

/** Writes the processor's whole state into a host state block. */
void writeStateBlock (BNKelvaneAudioProcessor& processor, juce::MemoryBlock& destination);

/** Restores the processor from a host state block; a malformed block changes nothing. */
void readStateBlock (BNKelvaneAudioProcessor& processor, const void* data, int sizeInBytes);
