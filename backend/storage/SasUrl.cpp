#include "SasUrl.h"

#include <algorithm>
#include <cctype>

namespace storage
{
namespace
{
bool startsWith (const std::string& text, const char* prefix)
{
    // rfind from position 0 can match only at the start, so the rest of the text is never scanned.
    return text.rfind (prefix, 0) == 0;
}

std::string toLower (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(),
                    [] (unsigned char c) { return (char) std::tolower (c); });
    return text;
}

// The host of an authority "host", "host:port", "[v6]" or "[v6]:port".
std::optional<std::string> hostOf (const std::string& authority)
{
    if (authority.empty() || authority.find ('@') != std::string::npos)
        return std::nullopt;   // user information has no place in a storage URL

    if (authority.front() == '[')
    {
        const auto close = authority.find (']');
        if (close == std::string::npos)
            return std::nullopt;
        const auto rest = authority.substr (close + 1);
        // After ']' only nothing or ":port" may follow, so "[::1]x" is refused; the brackets stay
        // in the host so that it can equal "[::1]".
        if (! rest.empty() && rest.front() != ':')
            return std::nullopt;
        return toLower (authority.substr (0, close + 1));
    }

    // Without a colon, npos makes substr take the whole authority; "Host:443" gives "host".
    const auto colon = authority.find (':');
    auto host = toLower (authority.substr (0, colon));
    if (host.empty())
        return std::nullopt;
    return host;
}

bool isLoopbackHost (const std::string& host)
{
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

// "." and ".." as they may be written in a path: plain or as "%2e".
bool isDotSegment (std::string segment)
{
    segment = toLower (segment);
    // Each "%2e" is decoded, so "%2E%2e" becomes ".." once the text is lowered.
    for (std::string::size_type at; (at = segment.find ("%2e")) != std::string::npos;)
        segment.replace (at, 3, ".");
    return segment == "." || segment == "..";
}

bool hasDotSegment (const std::string& path)
{
    std::string::size_type start = 0;
    for (;;)
    {
        // Both slash kinds split segments; at npos, end - start is huge and substr takes the rest.
        const auto end = path.find_first_of ("/\\", start);
        if (isDotSegment (path.substr (start, end - start)))
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}
} // namespace

SasUrl::SasUrl (std::string b, std::string q, bool loopback)
    : base (std::move (b)), query (std::move (q)), loopbackHttp (loopback)
{
}

std::optional<SasUrl> SasUrl::parse (const std::string& text)
{
    const bool https = startsWith (text, "https://");
    const bool http  = startsWith (text, "http://");
    if (! https && ! http)
        return std::nullopt;

    auto withoutFragment = text.substr (0, text.find ('#'));
    const auto schemeLength = https ? 8u : 7u;
    const auto authorityEnd = withoutFragment.find_first_of ("/?", schemeLength);
    const auto host = hostOf (withoutFragment.substr (schemeLength, authorityEnd - schemeLength));
    if (! host)
        return std::nullopt;

    if (http && ! isLoopbackHost (*host))
        return std::nullopt;

    const auto questionMark = withoutFragment.find ('?');
    auto b = withoutFragment.substr (0, questionMark);
    auto q = questionMark == std::string::npos ? std::string() : withoutFragment.substr (questionMark + 1);
    while (b.size() > schemeLength && b.back() == '/')
        b.pop_back();

    // Only the path after the authority is checked; min keeps the start within b after trailing
    // slashes were trimmed.
    if (authorityEnd != std::string::npos && hasDotSegment (b.substr (std::min (authorityEnd, b.size()))))
        return std::nullopt;

    return SasUrl (std::move (b), std::move (q), http);
}

SasUrl SasUrl::withBlobName (const std::string& blobName) const
{
    return SasUrl (base + "/" + escapeBlobName (blobName), query, loopbackHttp);
}

std::string SasUrl::toString (const std::string& extraParameters) const
{
    std::string out = base;
    // "?" is added when either part is present and "&" only when both are, giving base?sig&extra.
    if (! query.empty() || ! extraParameters.empty())
        out += "?";
    out += query;
    if (! query.empty() && ! extraParameters.empty())
        out += "&";
    out += extraParameters;
    return out;
}

std::string SasUrl::escapeComponent (const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve (text.size());
    for (const unsigned char c : text)
    {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                                 || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved)
        {
            out += (char) c;
        }
        else
        {
            out += '%';
            // The high and low nibbles are written as hex: ' ' (0x20) becomes "%20"; bytes above
            // 127 are escaped one byte at a time.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string SasUrl::escapeBlobName (const std::string& blobName)
{
    std::string out;
    std::string::size_type start = 0;
    for (;;)
    {
        // Each segment is escaped on its own: "a b/c" becomes "a%20b/c".
        const auto slash = blobName.find ('/', start);
        out += escapeComponent (blobName.substr (start, slash - start));
        if (slash == std::string::npos)
            return out;
        out += '/';
        start = slash + 1;
    }
}
} // namespace storage
