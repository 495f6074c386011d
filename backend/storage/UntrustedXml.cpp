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

// Walks the markup once, the way JUCE's parser will, and answers the deepest
// nesting of elements; -1 for "<!" markup that is neither a comment nor CDATA,
// a "<?" anywhere but at the start, or a '<' inside a tag, where the two
// readings of the text could part (JUCE skips comments even there). Unterminated constructs end the walk; JUCE then
// refuses the document.
int deepestNesting (const std::string& xml)
{
    int depth = 0, deepest = 0;
    std::string::size_type i = 0;

    auto skipPast = [&] (const char* terminator)
    {
        const auto end = xml.find (terminator, i);
        i = end == std::string::npos ? xml.size() : end + std::char_traits<char>::length (terminator);
    };

    while ((i = xml.find ('<', i)) != std::string::npos)
    {
        if (xml.compare (i, 4, "<!--") == 0)          { i += 4; skipPast ("-->"); continue; }
        if (xml.compare (i, 9, "<![CDATA[") == 0)     { i += 9; skipPast ("]]>"); continue; }
        if (xml.compare (i, 2, "<!") == 0)            return -1;
        if (xml.compare (i, 2, "<?") == 0)
        {
            // Only the XML declaration, first in the document: JUCE's reader
            // can loop for ever on a processing instruction among elements.
            if (xml.find_first_not_of (" \t\r\n", xml.compare (0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0) != i)
                return -1;
            i += 2;
            skipPast ("?>");
            continue;
        }
        if (xml.compare (i, 2, "</") == 0)            { depth = std::max (0, depth - 1); i += 2; skipPast (">"); continue; }

        // An opening tag: find its end outside quoted attribute values.
        char quote = 0;
        auto j = i + 1;
        for (; j < xml.size(); ++j)
        {
            const auto c = xml[j];
            if (quote != 0)            { if (c == quote) quote = 0; }
            else if (c == '"' || c == '\'') quote = c;
            else if (c == '<')         return -1;
            else if (c == '>')         break;
        }
        if (j >= xml.size())
            break;

        if (xml[j - 1] != '/')
            deepest = std::max (deepest, ++depth);
        i = j + 1;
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
        result.refusal = "the document holds markup declarations, processing instructions or a '<' inside a tag";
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
