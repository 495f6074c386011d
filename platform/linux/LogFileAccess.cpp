/*
 * Reads an environment variable, giving an empty optional when it is unset, and opens a file for
 * binary appending, giving null on failure.
 */
#include "LogFileAccess.h"

#include <cstdlib>

namespace platform
{
std::optional<std::string> environmentVariable (const char* name)
{
    if (const auto* value = std::getenv (name))
        return std::string (value);
    return std::nullopt;
}

std::FILE* openForAppending (const std::string& path) noexcept
{
    return std::fopen (path.c_str(), "ab");
}
} // namespace platform
