/*
 * Parses the request head that the loopback callback server reads into the callback's query
 * parameters. A caller can use hasCompleteRequestHead to decide when the head is complete enough
 * to parse. Anything that is not a bounded "GET /callback" request is refused:
 * parseCallbackRequest checks the total size, the blank line that ends the head, the request line
 * and each header line before it splits the target. It then decodes each name=value pair with
 * decodeQueryComponent and rejects repeated names. A failure comes back as a CallbackRequest that
 * carries only its error.
 */
#include "CallbackRequest.h"

namespace auth
{
namespace
{
// -1 marks a character that is not a hex digit; decodeQueryComponent treats it as a malformed
// escape.
int hexValue (char c) noexcept
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

CallbackRequest failed (CallbackRequestError error)
{
    CallbackRequest request;
    request.error = error;
    return request;
}

// The header lines between the request line and the empty line that ends the
// head: within their count, each within its length.
bool headerLinesWithinBounds (std::string_view headers) noexcept
{
    // The header block passed in has no trailing CRLF, so the last line ends at npos and the loop
    // stops; "Host: x\r\nA: b" counts as two lines.
    std::size_t count = 0;
    while (! headers.empty())
    {
        const auto end = headers.find ("\r\n");
        const auto line = headers.substr (0, end);
        if (++count > maxHeaderLines || line.size() > maxHeaderLineBytes)
            return false;
        if (end == std::string_view::npos)
            break;
        headers.remove_prefix (end + 2);
    }
    return true;
}

// "GET <target> HTTP/1.x", single spaces, nothing else.
bool splitRequestLine (std::string_view line, std::string_view& target)
{
    constexpr std::string_view method = "GET ";
    if (line.substr (0, method.size()) != method)
        return false;

    line.remove_prefix (method.size());
    const auto space = line.find (' ');
    // A double space after GET leaves the target empty (space == 0) and is rejected.
    if (space == std::string_view::npos || space == 0)
        return false;

    target = line.substr (0, space);
    const auto version = line.substr (space + 1);
    return version == "HTTP/1.1" || version == "HTTP/1.0";
}
} // namespace

bool hasCompleteRequestHead (std::string_view text) noexcept
{
    // Until the blank line has arrived, the request may still be partial.
    return text.find ("\r\n\r\n") != std::string_view::npos;
}

bool CallbackRequest::has (std::string_view name) const
{
    for (const auto& [n, v] : parameters)
        if (n == name)
            return true;
    return false;
}

std::string CallbackRequest::value (std::string_view name) const
{
    for (const auto& [n, v] : parameters)
        if (n == name)
            return v;
    return {};
}

bool decodeQueryComponent (std::string_view text, std::string& decoded)
{
    // Clearing first keeps a reused output string from carrying over text from an earlier call.
    decoded.clear();
    decoded.reserve (text.size());

    for (std::size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        if (c == '+')
        {
            c = ' ';
        }
        else if (c == '%')
        {
            // A '%' needs two characters after it: in "a%4" (size 3, i = 1), i + 2 = 3 is out of
            // range, so the text is refused.
            if (i + 2 >= text.size())
                return false;
            const auto high = hexValue (text[i + 1]);
            const auto low = hexValue (text[i + 2]);
            if (high < 0 || low < 0)
                return false;
            c = static_cast<char> ((high << 4) | low);
            i += 2;
        }

        // A NUL is refused whether it was typed directly or decoded from %00.
        if (c == '\0')
            return false;
        decoded += c;
    }
    return true;
}

CallbackRequest parseCallbackRequest (std::string_view head)
{
    if (head.size() > maxCallbackRequestBytes)
        return failed (CallbackRequestError::tooLarge);

    const auto end = head.find ("\r\n\r\n");
    if (end == std::string_view::npos)
        return failed (CallbackRequestError::incomplete);

    // Because the head contains "\r\n\r\n", lineEnd is never past end; when the two are equal
    // there are no header lines to check.
    const auto lineEnd = head.find ("\r\n");
    const auto line = head.substr (0, lineEnd);
    if (line.size() > maxRequestLineBytes)
        return failed (CallbackRequestError::tooLarge);
    if (lineEnd < end && ! headerLinesWithinBounds (head.substr (lineEnd + 2, end - lineEnd - 2)))
        return failed (CallbackRequestError::tooLarge);

    std::string_view target;
    if (! splitRequestLine (line, target))
        return failed (CallbackRequestError::notACallback);

    const auto question = target.find ('?');
    // substr up to npos takes the whole target, so only an exact "/callback" path passes;
    // "/callbackX" is refused.
    if (target.substr (0, question) != "/callback")
        return failed (CallbackRequestError::notACallback);

    CallbackRequest request;
    if (question == std::string_view::npos)
        return request;

    auto query = target.substr (question + 1);
    while (true)
    {
        const auto amp = query.find ('&');
        const auto pair = query.substr (0, amp);
        const auto equals = pair.find ('=');
        // "=x" and a bare "flag" are refused, while an empty value such as "a=" is accepted. A
        // trailing "&" or a lone "?" leaves an empty pair, which is refused here.
        if (equals == std::string_view::npos || equals == 0)
            return failed (CallbackRequestError::malformedQuery);

        std::string name, value;
        if (! decodeQueryComponent (pair.substr (0, equals), name)
            || ! decodeQueryComponent (pair.substr (equals + 1), value)
            || name.empty())
            return failed (CallbackRequestError::malformedQuery);

        // Names are compared after decoding, so "a" and "%61" count as the same parameter.
        if (request.has (name))
            return failed (CallbackRequestError::duplicateParameter);
        request.parameters.emplace_back (std::move (name), std::move (value));

        if (amp == std::string_view::npos)
            break;
        query.remove_prefix (amp + 1);
    }

    return request;
}
} // namespace auth
