#pragma once

#include <string>

namespace rawhttp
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

/** Splits everything a server sent into status, head and body. */
RawAnswer parseAnswer (const std::string& received);
} // namespace rawhttp
