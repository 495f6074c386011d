#pragma once

#include <cstdint>
#include <string>

namespace authtests
{
/** What came back for raw bytes sent to a loopback port. */
struct RawAnswer
{
    bool connected = false;
    int status = 0;          // 0 when no status line came
    std::string headers;     // the head as it came, status line included
    std::string body;

    /** The value of a header (name compared without case), empty when absent. */
    std::string header (const std::string& name) const;
};

/** Sends bytes as they are to 127.0.0.1:port and reads until the server
    closes (10 s at most). */
RawAnswer sendRaw (std::uint16_t port, const std::string& bytes);

/** A GET of an http://127.0.0.1:<port>/... address, following nothing. */
RawAnswer httpGetNoRedirect (const std::string& url);
} // namespace authtests
