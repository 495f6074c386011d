// Takes a cross-process lock, says so by creating a file, holds the lock for
// a while and then ends without letting go of it, as a crashed process would.
// Usage: cross_process_lock_holder <name> <file to create once held> <hold ms>

#include "CrossProcessLock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main (int argc, char** argv)
{
    if (argc != 4)
        return 2;

    auto lock = platform::CrossProcessLock::acquire (argv[1], std::chrono::seconds (20));
    if (lock == nullptr)
        return 3;

    if (auto* marker = std::fopen (argv[2], "wb"))
        std::fclose (marker);
    else
        return 4;

    std::this_thread::sleep_for (std::chrono::milliseconds (std::atoi (argv[3])));
    std::fflush (nullptr);
    std::_Exit (0);
}
