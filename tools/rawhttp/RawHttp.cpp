#include "RawHttp.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace rawhttp
{
RawAnswer sendRaw (std::uint16_t port, const std::string& bytes)
{
    RawAnswer answer;
    juce::StreamingSocket socket;
    // Waits up to 5000 ms to connect; a failure returns an answer that is not connected.
    if (! socket.connect ("127.0.0.1", port, 5000))
        return answer;

    if (! bytes.empty())
        socket.write (bytes.data(), static_cast<int> (bytes.size()));

    std::string received;
    char chunk[4096];
    // Each wait lasts up to 10000 ms; the loop ends on silence, an error, or a read of zero once
    // the server closes.
    while (socket.waitUntilReady (true, 10000) == 1)
    {
        const auto count = socket.read (chunk, sizeof (chunk), false);
        if (count <= 0)
            break;
        received.append (chunk, static_cast<std::size_t> (count));
    }

    auto parsed = parseAnswer (received);
    // Connected even when nothing arrived; the status is then 0.
    parsed.connected = true;
    return parsed;
}

RawAnswer httpGetNoRedirect (const std::string& url)
{
    const std::string scheme = "http://127.0.0.1:";
    if (url.rfind (scheme, 0) != 0)
        return {};

    const auto pathStart = std::min (url.find ('/', scheme.size()), url.size());
    const auto portText = url.substr (scheme.size(), pathStart - scheme.size());
    // At most five digits keeps stoi from overflowing.
    if (portText.empty() || portText.size() > 5
        || ! std::all_of (portText.begin(), portText.end(), [] (char c) { return c >= '0' && c <= '9'; }))
        return {};
    const auto port = std::stoi (portText);
    if (port < 1 || port > 65535)
        return {};

    // Only what a request line can carry goes into one.
    const auto target = pathStart == url.size() ? std::string ("/") : url.substr (pathStart);
    // Printable ASCII without spaces, so no space or CR/LF can split the request line.
    if (! std::all_of (target.begin(), target.end(), [] (unsigned char c) { return c > 0x20 && c < 0x7f; }))
        return {};

    return sendRaw (static_cast<std::uint16_t> (port),
                    "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + portText
                        + "\r\nConnection: close\r\n\r\n");
}
} // namespace rawhttp
