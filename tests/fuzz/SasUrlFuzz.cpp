// SAS URLs from the backend and blob names from anywhere: a URL accepted is
// https, or http to a loopback host, and splits cleanly; a blob name escapes
// to URL-safe text that unescapes to the name again, slashes kept.

#include "FuzzCheck.h"
#include "SasUrl.h"

namespace
{
// Returns -1 for anything but a hex digit, which unescape treats as a broken escape.
int hexValue (char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Decodes %XX and nothing else: what the blob service does with a path.
std::string unescape (const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%')
        {
            // A '%' at or near the end reads -1 for each missing digit, so "%4" breaks the
            // property instead of reading past the text.
            const auto high = i + 1 < text.size() ? hexValue (text[i + 1]) : -1;
            const auto low = i + 2 < text.size() ? hexValue (text[i + 2]) : -1;
            fuzz::require (high >= 0 && low >= 0, "an escape has two hex digits");
            // For example "%2F" gives 2 * 16 + 15 = 47, the slash.
            out += static_cast<char> (high * 16 + low);
            // Skips both digits; the loop's own ++i then steps past the escape.
            i += 2;
        }
        else
        {
            out += text[i];
        }
    }
    return out;
}

bool startsWith (const std::string& text, const char* prefix)
{
    return text.rfind (prefix, 0) == 0;
}

// '%' counts as safe because escapes appear in the output, and '/' because blob names keep their
// slashes.
bool isUrlSafe (char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
        || c == '-' || c == '.' || c == '_' || c == '~' || c == '%' || c == '/';
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto text = fuzz::textOf (data, size);

    if (const auto url = storage::SasUrl::parse (text))
    {
        const auto& base = url->getBase();
        fuzz::require (url->isLoopbackHttp() ? startsWith (base, "http://") : startsWith (base, "https://"),
                       "only https, or http to a loopback host, is accepted");
        fuzz::require (base.find_first_of ("?#") == std::string::npos, "the base holds no query or fragment");
        fuzz::require (url->getQuery().find ('#') == std::string::npos, "the query holds no fragment");

        // The URL's own text must parse again to the same base, query and loopback flag.
        const auto again = storage::SasUrl::parse (url->toString());
        fuzz::require (again.has_value() && again->getBase() == base && again->getQuery() == url->getQuery()
                           && again->isLoopbackHttp() == url->isLoopbackHttp(),
                       "a parsed URL reads back the same from its text");

        // The whole input is reused as the blob name, so any bytes at all reach withBlobName.
        const auto blob = url->withBlobName (text);
        fuzz::require (blob.getQuery() == url->getQuery(), "a blob URL keeps the signature");
        fuzz::require (startsWith (blob.getBase(), (base + "/").c_str()), "a blob URL lies inside its container");
    }

    // Every input is escaped, whether or not it parsed as a URL above.
    const auto escaped = storage::SasUrl::escapeBlobName (text);
    for (const auto c : escaped)
        fuzz::require (isUrlSafe (c), "an escaped name is URL-safe");
    fuzz::require (unescape (escaped) == text, "an escaped name unescapes to itself");

    // Unlike a blob name, a component must escape its slashes too, yet still unescape to the
    // input.
    const auto component = storage::SasUrl::escapeComponent (text);
    fuzz::require (component.find ('/') == std::string::npos, "an escaped component has no slash");
    fuzz::require (unescape (component) == text, "an escaped component unescapes to itself");
    return 0;
}
