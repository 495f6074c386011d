/*
 * Splits a server's raw reply at the first blank line into head and body, takes a status only from
 * a well-formed status line, and looks headers up by name within the kept head.
 */
#include "RawAnswer.h"

#include <algorithm>
#include <cctype>

namespace rawhttp
{
namespace
{
std::string lower (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
    return text;
}
} // namespace

std::string RawAnswer::header (const std::string& name) const
{
    const auto wanted = lower (name) + ":";
    std::size_t start = 0;
    while (start < headers.size())
    {
        auto end = headers.find ("\r\n", start);
        if (end == std::string::npos)
            end = headers.size();
        const auto line = headers.substr (start, end - start);
        // Each CRLF-separated line is matched by its lowercased prefix against the name plus a
        // colon, so "location" finds "Location: /x"; the first match wins.
        if (lower (line.substr (0, wanted.size())) == wanted)
        {
            auto value = line.substr (wanted.size());
            value.erase (0, value.find_first_not_of (' '));
            return value;
        }
        start = end + 2;
    }
    return {};
}

RawAnswer parseAnswer (const std::string& received)
{
    RawAnswer answer;
    const auto headEnd = received.find ("\r\n\r\n");
    answer.headers = received.substr (0, headEnd);
    // With no blank line the whole reply becomes the head and the body stays empty.
    answer.body = headEnd == std::string::npos ? std::string() : received.substr (headEnd + 4);

    // "HTTP/1.x NNN", NNN from 100 to 599: nothing else makes a status.
    const auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };
    // For "HTTP/1.1 302 Found" characters 9 to 11 are '3', '0', '2', giving 302; a first digit of
    // 1 to 5 keeps the status within 100 to 599.
    if (received.rfind ("HTTP/1.", 0) == 0 && received.size() >= 12 && received[8] == ' '
        && received[9] >= '1' && received[9] <= '5' && isDigit (received[10]) && isDigit (received[11]))
        answer.status = (received[9] - '0') * 100 + (received[10] - '0') * 10 + (received[11] - '0');
    return answer;
}
} // namespace rawhttp
