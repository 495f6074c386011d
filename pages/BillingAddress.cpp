#include "BillingAddress.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace pages
{
namespace
{
struct Origin
{
    std::string scheme, host;
    int port = -1;

    bool operator== (const Origin& other) const
    {
        return scheme == other.scheme && host == other.host && port == other.port;
    }
};

std::string lowerCase (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(),
                    [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
    return text;
}

bool isPlainUrlByte (unsigned char c)
{
    // Space and every control byte lie below 0x21. DEL and every byte from 0x80 up fail the second
    // test.
    return c > 0x20 && c < 0x7f && c != '\\';
}

bool isSchemeText (const std::string& scheme)
{
    if (scheme.empty() || ! std::isalpha (static_cast<unsigned char> (scheme.front())))
        return false;

    return std::all_of (scheme.begin(), scheme.end(), [] (unsigned char c)
    {
        return std::isalnum (c) || c == '+' || c == '-' || c == '.';
    });
}

// Any other scheme gets -1, so for such a scheme an explicit port never equals an omitted one.
int defaultPort (const std::string& scheme)
{
    if (scheme == "https") return 443;
    if (scheme == "http")  return 80;
    return -1;
}

/** "scheme://host[:port]" and whatever follows; nullopt for anything else,
    including any user-info part. */
std::optional<Origin> originOf (const std::string& url)
{
    if (url.empty() || ! std::all_of (url.begin(), url.end(), [] (char c) { return isPlainUrlByte (static_cast<unsigned char> (c)); }))
        return std::nullopt;

    const auto schemeEnd = url.find ("://");
    if (schemeEnd == std::string::npos)
        return std::nullopt;

    Origin origin;
    origin.scheme = lowerCase (url.substr (0, schemeEnd));
    if (! isSchemeText (origin.scheme))
        return std::nullopt;

    const auto authorityStart = schemeEnd + 3;
    const auto authorityEnd = url.find_first_of ("/?#", authorityStart);
    const auto authority = url.substr (authorityStart, authorityEnd == std::string::npos ? std::string::npos
                                                                                         : authorityEnd - authorityStart);

    // An '@' anywhere in the authority rejects the URL, even when it is not part of a user-info
    // part.
    if (authority.empty() || authority.find ('@') != std::string::npos)
        return std::nullopt;

    // A bracketed IPv6 host keeps its colons; any other host has none.
    std::string hostPart = authority, portPart;
    bool hasPort = false;
    // "[::1]:8443" gives host "[::1]" and port 8443, while "[::1]x" is rejected. Without brackets
    // the split is at the first colon, so "h:1:2" leaves "1:2", which fails the digit test.
    if (authority.front() == '[')
    {
        const auto close = authority.find (']');
        if (close == std::string::npos)
            return std::nullopt;
        hostPart = authority.substr (0, close + 1);
        const auto rest = authority.substr (close + 1);
        if (! rest.empty())
        {
            if (rest.front() != ':')
                return std::nullopt;
            hasPort = true;
            portPart = rest.substr (1);
        }
    }
    else if (const auto colon = authority.find (':'); colon != std::string::npos)
    {
        hostPart = authority.substr (0, colon);
        portPart = authority.substr (colon + 1);
        hasPort = true;
    }

    if (hostPart.empty())
        return std::nullopt;
    origin.host = lowerCase (hostPart);

    origin.port = defaultPort (origin.scheme);
    if (hasPort)
    {
        // Digits only, no leading zero, within the port range: one spelling
        // per port, so two addresses of one origin compare equal as text too.
        if (portPart.empty() || portPart.size() > 5 || portPart.front() == '0'
            || ! std::all_of (portPart.begin(), portPart.end(), [] (unsigned char c) { return std::isdigit (c); }))
            return std::nullopt;
        // The five-digit limit keeps stoi inside int's range. "99999" passes the text checks and
        // is rejected just below, and "0" is rejected by the leading-zero rule.
        origin.port = std::stoi (portPart);
        if (origin.port > 65535)
            return std::nullopt;
    }

    return origin;
}
} // namespace

bool isBackendOwnAddress (const std::string& address, const std::string& backendBaseUrl)
{
    const auto own = originOf (backendBaseUrl);
    const auto candidate = originOf (address);
    // A base URL that fails to parse makes every address fail.
    return own.has_value() && candidate.has_value() && *own == *candidate;
}
} // namespace pages
