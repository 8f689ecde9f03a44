#include "XmlSafety.h"

#include <cstring>

namespace
{
// Kelvane's documents nest three deep; anything near this is not one of ours, and JUCE's parser recurses
// once per level, so a deep enough nest would overflow the stack.
constexpr int maxNesting = 64;

bool nestsDeeperThan (const char* bytes, int length, int limit)
{
    int depth = 0;
    for (int i = 0; i < length; ++i)
    {
        if (bytes[i] != '<' || i + 1 >= length)
            continue;

        const auto next = bytes[i + 1];
        if (next == '/')
        {
            depth = juce::jmax (0, depth - 1);
            continue;
        }
        if (next == '!' || next == '?')
            continue;

        // Find the end of this tag, stepping over quoted attribute values.
        int end = i + 1;
        for (char quote = 0; end < length; ++end)
        {
            const auto c = bytes[end];
            if (quote != 0)
                quote = c == quote ? 0 : quote;
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
        }

        const bool selfClosing = end < length && bytes[end - 1] == '/';
        if (!selfClosing && ++depth > limit)
            return true;
        i = end;
    }
    return false;
}

// JUCE reads a number's exponent into an int digit by digit, so a long one overflows (undefined behaviour) when
// the tree reads the value as a number. Follows JUCE's number reader: space, a sign, digits and points, e or E,
// a sign, and then more than 4 digits.
bool holdsLongExponent (const juce::String& text)
{
    constexpr int maxExponentDigits = 4;
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (*p == '+' || *p == '-')
        ++p;
    int mantissa = 0;
    for (; (*p >= '0' && *p <= '9') || *p == '.'; ++p)
        ++mantissa;
    if (mantissa == 0 || (*p != 'e' && *p != 'E'))
        return false;
    ++p;
    if (*p == '+' || *p == '-')
        ++p;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (++digits > maxExponentDigits)
            return true;
    return false;
}

// The values the tree will read, after the parser has decoded their references.
bool holdsLongExponentInValues (const juce::XmlElement& element)
{
    if (element.isTextElement())
        return holdsLongExponent (element.getText());
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (holdsLongExponent (element.getAttributeValue (i)))
            return true;
    for (const auto* child : element.getChildIterator())
        if (holdsLongExponentInValues (*child))
            return true;
    return false;
}

// What JUCE's parser mishandles and Kelvane's documents never hold.
bool holdsUnsafeMarkup (const juce::String& text)
{
    // A document cut inside its last closing tag still parses; a whole one ends with '>'.
    if (!text.trimEnd().endsWithChar ('>'))
        return true;

    // A processing instruction followed by text inside an element makes the parser loop forever, so "<?"
    // may only open the declaration.
    const auto body = text.trimStart().startsWith ("<?xml") ? text.fromFirstOccurrenceOf ("?>", false, false) : text;
    if (body.contains ("<?"))
        return true;

    // Entities declared in a document type can expand without bound.
    return text.contains ("<!DOCTYPE");
}
} // namespace

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* bytes, int maxBytes)
{
    if (bytes == nullptr || maxBytes <= 0)
        return nullptr;

    const auto* end = static_cast<const char*> (std::memchr (bytes, 0, (size_t)maxBytes));
    auto length = end != nullptr ? (int)(end - bytes) : maxBytes;
    if (length > maxUntrustedXmlBytes)
        return nullptr;

    if (length >= 3 && std::memcmp (bytes, "\xEF\xBB\xBF", 3) == 0)
    {
        bytes += 3;
        length -= 3;
    }

    // JUCE's decoder trusts its input; broken UTF-8 is refused here instead of being half-decoded.
    if (length == 0 || !juce::CharPointer_UTF8::isValidString (bytes, length) ||
        nestsDeeperThan (bytes, length, maxNesting))
        return nullptr;

    const auto text = juce::String::fromUTF8 (bytes, length);
    if (holdsUnsafeMarkup (text))
        return nullptr;

    auto xml = juce::parseXML (text);
    if (xml == nullptr || holdsLongExponentInValues (*xml))
        return nullptr;
    return xml;
}
