#pragma once

#include <string>
#include <vector>

namespace platformtest
{
/** Lock names the system will not make a lock of, while this lives. On
    Linux a name far longer than a file's may be. On Windows the name of a
    lock's mutex that an event already has: Wine, unlike Windows, makes a
    mutex of a name of any length, but no system makes a mutex of a name an
    object of another kind holds. (Compiled on its own: windows.h stays out
    of the test programs' unity units.) */
class UnmakeableLocks
{
public:
    UnmakeableLocks();
    ~UnmakeableLocks();

    /** What goes before a name for block to make it unmakeable. */
    const std::string& getPrefix() const noexcept { return prefix; }

    /** name, which starts with getPrefix(), cannot be made from now on. */
    void block (const std::string& name);

private:
    std::string prefix;
    std::vector<void*> events;      // Windows: the events that hold the mutexes' names

    UnmakeableLocks (const UnmakeableLocks&) = delete;
    UnmakeableLocks& operator= (const UnmakeableLocks&) = delete;
};
} // namespace platformtest
