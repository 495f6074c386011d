#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{
/** A program started by StartedProgram::start. Letting go of this object
    neither waits for the program nor stops it.

    On Linux a program that ends stays a zombie until its exit is collected;
    hasEnded() collects it, so whoever starts programs keeps each one until
    it has been seen to end. Used by one thread at a time. */
class StartedProgram
{
public:
    /** Starts the program at programPath (an absolute path) with arguments,
        each handed to it as it stands: no shell reads them, so no character
        of theirs is special. The program's standard streams go to nowhere.
        Returns at once, without waiting for the program; null when it could
        not be started.

        The calling process is never copied to start it (no fork on Linux): a
        host process with many threads and a large address space would
        otherwise hold every other thread's memory access, the message
        thread's among them, while its page tables are copied. Any thread. */
    static std::unique_ptr<StartedProgram> start (const std::string& programPath,
                                                  const std::vector<std::string>& arguments) noexcept;

    ~StartedProgram();

    /** True once the program has ended. Never waits. */
    bool hasEnded() noexcept;

private:
    explicit StartedProgram (std::intptr_t nativeProcess) noexcept;

    std::intptr_t process;   // Linux: the process id; Windows: the process handle
    bool ended = false;

    StartedProgram (const StartedProgram&) = delete;
    StartedProgram& operator= (const StartedProgram&) = delete;
};
} // namespace platform
