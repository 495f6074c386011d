#include "UntrustedXml.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cctype>

namespace storage
{
namespace
{
bool containsIgnoringCase (const std::string& text, const std::string& upperCaseNeedle)
{
    const auto found = std::search (text.begin(), text.end(), upperCaseNeedle.begin(), upperCaseNeedle.end(),
                                    [] (char a, char b) { return std::toupper ((unsigned char) a) == b; });
    return found != text.end();
}

// Checks the markup strictly, once and linearly, before JUCE's reader sees it,
// and answers the deepest nesting of elements; -1 for anything outside the
// plain XML the blob service writes. JUCE's reader recurses per level, expands
// declared entities and can loop for ever on some malformed input (a "<?"
// among elements, a '<' that starts no name, a '<' inside a tag), so only
// this is let through: an optional declaration first; elements with names and
// quoted attribute values holding no '<'; end tags of a name only; text whose
// '&' starts one of the five predefined entities or a character reference;
// comments and CDATA sections. Matching of start and end tags is left to JUCE.
int deepestNesting (const std::string& xml)
{
    const auto size = xml.size();
    std::string::size_type i = xml.compare (0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;

    const auto isNameStart = [] (unsigned char c) { return std::isalpha (c) || c == '_' || c == ':' || c >= 0x80; };
    const auto isNameChar = [&] (unsigned char c) { return isNameStart (c) || std::isdigit (c) || c == '-' || c == '.'; };
    const auto isSpace = [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const auto at = [&] (std::string::size_type k) -> unsigned char { return k < size ? static_cast<unsigned char> (xml[k]) : 0; };
    const auto skipSpace = [&] { while (i < size && isSpace (xml[i])) ++i; };
    const auto skipName = [&]
    {
        if (! isNameStart (at (i)))
            return false;
        while (i < size && isNameChar (at (i)))
            ++i;
        return true;
    };
    const auto skipPast = [&] (const char* terminator)
    {
        const auto end = xml.find (terminator, i);
        if (end == std::string::npos)
            return false;
        i = end + std::char_traits<char>::length (terminator);
        return true;
    };
    // '&' at i: one of the five predefined entities or a character reference.
    const auto skipReference = [&]
    {
        for (const char* name : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
            if (xml.compare (i, std::char_traits<char>::length (name), name) == 0)
            {
                i += std::char_traits<char>::length (name);
                return true;
            }

        if (at (i + 1) != '#')
            return false;
        auto k = i + 2;
        const bool hex = at (k) == 'x';
        if (hex)
            ++k;
        const auto digitsStart = k;
        while (k < size && k - digitsStart < 8 && (hex ? std::isxdigit (at (k)) : std::isdigit (at (k))))
            ++k;
        if (k == digitsStart || at (k) != ';')
            return false;
        i = k + 1;
        return true;
    };

    skipSpace();
    if (xml.compare (i, 5, "<?xml") == 0 && ! skipPast ("?>"))
        return -1;

    int depth = 0, deepest = 0;
    while (i < size)
    {
        const auto c = xml[i];
        if (c == '&')
        {
            if (! skipReference())
                return -1;
            continue;
        }
        if (c != '<')
        {
            ++i;
            continue;
        }

        if (xml.compare (i, 4, "<!--") == 0)
        {
            i += 4;
            if (! skipPast ("-->"))
                return -1;
            continue;
        }
        if (xml.compare (i, 9, "<![CDATA[") == 0)
        {
            i += 9;
            if (! skipPast ("]]>"))
                return -1;
            continue;
        }
        if (at (i + 1) == '/')
        {
            i += 2;
            if (! skipName())
                return -1;
            skipSpace();
            if (at (i) != '>')
                return -1;
            ++i;
            depth = std::max (0, depth - 1);
            continue;
        }

        ++i;
        if (! skipName())
            return -1;

        // Attributes, then "/>" or ">".
        for (;;)
        {
            const auto hadSpace = i < size && isSpace (xml[i]);
            skipSpace();
            if (at (i) == '>' || (at (i) == '/' && at (i + 1) == '>'))
                break;
            if (! hadSpace || ! skipName())
                return -1;
            skipSpace();
            if (at (i) != '=')
                return -1;
            ++i;
            skipSpace();
            const auto quote = at (i);
            if (quote != '"' && quote != '\'')
                return -1;
            ++i;
            while (i < size && xml[i] != static_cast<char> (quote))
            {
                if (xml[i] == '<')
                    return -1;
                if (xml[i] == '&')
                {
                    if (! skipReference())
                        return -1;
                    continue;
                }
                ++i;
            }
            if (i >= size)
                return -1;
            ++i;
        }

        if (at (i) == '/')
        {
            i += 2;
            continue;
        }
        ++i;
        deepest = std::max (deepest, ++depth);
    }
    return deepest;
}
} // namespace

UntrustedXml UntrustedXml::parse (const std::string& body)
{
    UntrustedXml result;

    if (body.size() > maxUntrustedXmlBytes)
    {
        result.refusal = "the document is too large";
        return result;
    }

    if (containsIgnoringCase (body, "<!DOCTYPE") || containsIgnoringCase (body, "<!ENTITY"))
    {
        result.refusal = "the document declares a document type or entities";
        return result;
    }

    // JUCE's strings trust their UTF-8: broken sequences make its readers step
    // past the end of the text.
    if (! juce::CharPointer_UTF8::isValidString (body.data(), (int) body.size()))
    {
        result.refusal = "the document is not valid UTF-8";
        return result;
    }

    const auto deepest = deepestNesting (body);
    if (deepest < 0)
    {
        result.refusal = "the document is not the plain XML the service writes";
        return result;
    }
    if (deepest > maxUntrustedXmlDepth)
    {
        result.refusal = "the document nests too deeply";
        return result;
    }

    // The service may start its documents with a byte-order mark, which JUCE's
    // reader does not take.
    const auto bom = body.compare (0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    result.root = juce::XmlDocument::parse (juce::String::fromUTF8 (body.data() + bom, (int) body.size() - bom));
    if (result.root == nullptr)
        result.refusal = "the document is not well-formed XML";
    return result;
}
} // namespace storage
