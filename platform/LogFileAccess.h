#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace platform
{
/** What the logger needs from the system: where it may write, and the file
    it writes to. Paths are UTF-8 on every system. Windows reads and opens
    them through its wide-character calls, so a folder whose name the 8-bit
    code page cannot hold (a user name in Japanese under TEMP) still works.
    Any thread. */

/** The environment variable's value; nothing when it is not set, an empty
    text when it is set to nothing. */
std::optional<std::string> environmentVariable (const char* name);

/** Opens path for appending in binary mode, shared with other processes
    (for reading, writing and, on Windows, deletion), creating the file when
    missing; null when it cannot be opened. Every write lands at the end of
    the file as it is at that moment, also while another process appends. */
std::FILE* openForAppending (const std::string& path) noexcept;
} // namespace platform
