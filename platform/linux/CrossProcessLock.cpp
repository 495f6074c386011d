#include "CrossProcessLock.h"

#include <cerrno>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
/** A folder only this user can write: the session's runtime folder, else one
    of the user's own under /tmp, refused when it is anything else (a link,
    another user's, open to others). */
std::string lockFolder()
{
    const auto isOwnPrivateFolder = [] (const std::string& path)
    {
        struct stat info {};
        return ::lstat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::getuid()
               && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    };

    std::string base;
    if (const auto* runtime = std::getenv ("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/'
                                                                && isOwnPrivateFolder (runtime))
        base = std::string (runtime) + "/quillmere-locks";
    else
        base = "/tmp/quillmere-locks-" + std::to_string (::getuid());

    if (::mkdir (base.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return isOwnPrivateFolder (base) ? base : std::string();
}
} // namespace

struct CrossProcessLock::Held
{
    int descriptor = -1;
    ~Held()
    {
        if (descriptor >= 0)
            ::close (descriptor); // lets go of the flock
    }
};

CrossProcessLock::CrossProcessLock (std::unique_ptr<Held> h) noexcept : held (std::move (h)) {}
CrossProcessLock::~CrossProcessLock() = default;

std::unique_ptr<CrossProcessLock> CrossProcessLock::acquire (const std::string& name,
                                                             std::chrono::milliseconds timeout) noexcept
{
    try
    {
        const auto folder = lockFolder();
        if (folder.empty())
            return nullptr;

        auto held = std::make_unique<Held>();
        const auto path = folder + "/" + crossProcessLockName (name) + ".lock";
        held->descriptor = ::open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (held->descriptor < 0)
            return nullptr;

        // Each acquisition opens the file anew: flock belongs to the open file,
        // so two threads of one process exclude each other as two processes do.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        auto pause = std::chrono::milliseconds (1);
        for (;;)
        {
            if (::flock (held->descriptor, LOCK_EX | LOCK_NB) == 0)
                return std::unique_ptr<CrossProcessLock> (new CrossProcessLock (std::move (held)));
            if (errno != EWOULDBLOCK && errno != EINTR)
                return nullptr;
            if (std::chrono::steady_clock::now() >= deadline)
                return nullptr;
            std::this_thread::sleep_for (pause);
            pause = std::min (pause * 2, std::chrono::milliseconds (20));
        }
    }
    catch (...)
    {
        return nullptr;
    }
}
} // namespace platform
