#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Parses XML from bytes that come from outside (host state, preset files).

    Reads at most `maxBytes` and stops at a 0 byte; a leading UTF-8 byte-order mark is skipped.
    Gives nullptr for text that is not valid UTF-8, does not parse, or holds what JUCE's parser cannot
    take safely: a document cut inside its last tag, a processing instruction after the declaration,
    a document type, or elements nested more than 64 deep.
*/
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* bytes, int maxBytes);
