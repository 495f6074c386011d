#include "ProgramStart.h"

#include <cerrno>

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

extern char** environ;

namespace platform
{
namespace
{
/** posix_spawn's file actions, released however the start ends. */
class StreamsToNowhere
{
public:
    StreamsToNowhere() noexcept
    {
        ready = ::posix_spawn_file_actions_init (&actions) == 0;
        if (! ready)
            return;

        ready = ::posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0) == 0
                && ::posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0) == 0
                && ::posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0) == 0;
    }

    ~StreamsToNowhere() { ::posix_spawn_file_actions_destroy (&actions); }

    const posix_spawn_file_actions_t* get() const noexcept { return ready ? &actions : nullptr; }

private:
    posix_spawn_file_actions_t actions {};
    bool ready = false;

    StreamsToNowhere (const StreamsToNowhere&) = delete;
    StreamsToNowhere& operator= (const StreamsToNowhere&) = delete;
};
} // namespace

std::unique_ptr<StartedProgram> StartedProgram::start (const std::string& programPath,
                                                       const std::vector<std::string>& arguments) noexcept
{
    try
    {
        if (programPath.empty() || programPath.front() != '/')
            return nullptr;

        std::vector<char*> argv;
        argv.reserve (arguments.size() + 2);
        argv.push_back (const_cast<char*> (programPath.c_str()));
        for (const auto& argument : arguments)
            argv.push_back (const_cast<char*> (argument.c_str()));
        argv.push_back (nullptr);

        const StreamsToNowhere streams;
        if (streams.get() == nullptr)
            return nullptr;

        // glibc's posix_spawn starts the child in this process's memory and
        // holds only the calling thread until the child has run exec, which
        // reports its failure here: nothing is copied, no other thread waits.
        pid_t child = 0;
        if (::posix_spawn (&child, programPath.c_str(), streams.get(), nullptr, argv.data(), environ) != 0)
            return nullptr;

        return std::unique_ptr<StartedProgram> (new StartedProgram (static_cast<std::intptr_t> (child)));
    }
    catch (...)
    {
        return nullptr;
    }
}

StartedProgram::StartedProgram (std::intptr_t nativeProcess) noexcept
    : process (nativeProcess)
{
}

StartedProgram::~StartedProgram() = default;

bool StartedProgram::hasEnded() noexcept
{
    if (ended)
        return true;

    int status = 0;
    pid_t seen = 0;
    do
        seen = ::waitpid (static_cast<pid_t> (process), &status, WNOHANG);
    while (seen < 0 && errno == EINTR);

    // ECHILD: the host collected it itself (a SIGCHLD it ignores, or a wait
    // for any child); it has ended all the same.
    ended = seen == static_cast<pid_t> (process) || (seen < 0 && errno == ECHILD);
    return ended;
}
} // namespace platform
