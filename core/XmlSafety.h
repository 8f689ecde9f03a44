#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The longest document parseUntrustedXml takes; Kelvane's own are a few tens of kilobytes. */
constexpr int maxUntrustedXmlBytes = 4 << 20;

/** Parses XML from bytes that come from outside (host state, preset files).

    Reads at most `maxBytes` and stops at a 0 byte; a leading UTF-8 byte-order mark is skipped.
    Gives nullptr for text that is longer than maxUntrustedXmlBytes, is not valid UTF-8, does not parse, or holds
    what JUCE cannot take safely: a document cut inside its last tag, a processing instruction after the
    declaration, a document type, elements nested more than 64 deep, or a number whose exponent has more than
    4 digits (JUCE's number reader overflows an int on it).
*/
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* bytes, int maxBytes);
