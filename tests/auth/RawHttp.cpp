/*
 * Sends raw bytes to a loopback port and splits the reply into status, headers and body, so a test
 * sees exactly what a server wrote, redirects included, since nothing is followed. header()
 * searches the stored header block case-insensitively, and httpGetNoRedirect turns a loopback URL
 * into one GET sent through sendRaw.
 */
#include "RawHttp.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cctype>

namespace authtests
{
namespace
{
std::string lower (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
    return text;
}
} // namespace

// Each CRLF-separated line is matched on its start against "name:" in lower case, so "Location:
// /cb" answers header ("location") with "/cb"; a missing header gives an empty string.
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

RawAnswer sendRaw (std::uint16_t port, const std::string& bytes)
{
    RawAnswer answer;
    juce::StreamingSocket socket;
    if (! socket.connect ("127.0.0.1", port, 5000))
        return answer;
    answer.connected = true;

    if (! bytes.empty())
        socket.write (bytes.data(), static_cast<int> (bytes.size()));

    std::string received;
    char chunk[4096];
    // Reads until the peer closes or stays silent for 10 seconds.
    while (socket.waitUntilReady (true, 10000) == 1)
    {
        const auto count = socket.read (chunk, sizeof (chunk), false);
        if (count <= 0)
            break;
        received.append (chunk, static_cast<std::size_t> (count));
    }

    // With no blank line, headers holds everything received and body stays empty.
    const auto headEnd = received.find ("\r\n\r\n");
    answer.headers = received.substr (0, headEnd);
    answer.body = headEnd == std::string::npos ? std::string() : received.substr (headEnd + 4);
    // Characters 9 to 11 of "HTTP/1.1 302 Found" give 302.
    if (received.rfind ("HTTP/1.", 0) == 0 && received.size() > 12)
        answer.status = std::atoi (received.substr (9, 3).c_str());
    return answer;
}

RawAnswer httpGetNoRedirect (const std::string& url)
{
    const std::string scheme = "http://127.0.0.1:";
    if (url.rfind (scheme, 0) != 0)
        return {};

    const auto pathStart = url.find ('/', scheme.size());
    const auto port = std::atoi (url.substr (scheme.size(), pathStart - scheme.size()).c_str());
    const auto target = pathStart == std::string::npos ? std::string ("/") : url.substr (pathStart);

    return sendRaw (static_cast<std::uint16_t> (port),
                    "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string (port)
                        + "\r\nConnection: close\r\n\r\n");
}
} // namespace authtests
