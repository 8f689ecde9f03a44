#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Parses XML from bytes that come from outside (host state, preset files).

    Reads at most `maxBytes` and stops at a 0 byte; a leading UTF-8 byte-order mark is skipped.
    Text that is not valid UTF-8, is cut short or does not parse gives nullptr.
*/
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* bytes, int maxBytes);
