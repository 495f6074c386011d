/*
 * Turns any text into a lock name made of ASCII letters, digits, '.', '_' and '-' only.
 */
#include "CrossProcessLock.h"

namespace platform
{
std::string crossProcessLockName (const std::string& name)
{
    std::string safe (name);
    // Each byte is checked on its own, so a two-byte UTF-8 character becomes "__".
    for (auto& c : safe)
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                           || c == '.' || c == '_' || c == '-';
        if (! plain)
            c = '_';
    }
    // An empty name becomes "_", so a lock file is never named just ".lock".
    return safe.empty() ? std::string ("_") : safe;
}
} // namespace platform
