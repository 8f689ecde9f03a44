#include "XmlSafety.h"

#include <cstring>

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* bytes, int maxBytes)
{
    if (bytes == nullptr || maxBytes <= 0)
        return nullptr;

    const auto* end = static_cast<const char*> (std::memchr (bytes, 0, (size_t)maxBytes));
    auto length = end != nullptr ? (int)(end - bytes) : maxBytes;

    if (length >= 3 && std::memcmp (bytes, "\xEF\xBB\xBF", 3) == 0)
    {
        bytes += 3;
        length -= 3;
    }

    // JUCE's decoder trusts its input; broken UTF-8 is refused here instead of being half-decoded.
    if (length == 0 || !juce::CharPointer_UTF8::isValidString (bytes, length))
        return nullptr;

    // JUCE's parser accepts a document cut inside its last closing tag; a whole one ends with '>'.
    const auto text = juce::String::fromUTF8 (bytes, length);
    if (!text.trimEnd().endsWithChar ('>'))
        return nullptr;

    return juce::parseXML (text);
}
