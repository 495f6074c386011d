#include "CrossProcessLock.h"

#include <juce_core/juce_core.h>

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
/** A folder of this user's alone: theirs, and neither readable nor writable
    by anyone else. A link is refused. */
bool isOwnPrivateFolder (const std::string& path)
{
    struct stat info {};
    return ::lstat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::getuid()
           && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

/** The folder of the lock files: in the session's runtime folder when it is
    the user's own, else beside the product's folder in the user's
    application-data directory. Never a shared folder such as /tmp, where
    another local user could make the folder first and so refuse every lock
    of this one. Not inside the product's own folder either: an account
    deletion removes that folder whole, lock files in use included, and a
    lock file removed while held lets the next process take a new one.
    Empty when no folder of the user's own can be had. */
std::string lockFolder()
{
    std::string base;
    if (const auto* runtime = std::getenv ("XDG_RUNTIME_DIR");
        runtime != nullptr && *runtime == '/' && isOwnPrivateFolder (runtime))
    {
        base = std::string (runtime) + "/quillmere-locks";
    }
    else
    {
        const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
        if (! appData.isDirectory() && ! appData.createDirectory())
            return {};
        base = appData.getChildFile ("quillmere-locks").getFullPathName().toStdString();
    }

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

CrossProcessLock::Attempt CrossProcessLock::tryAcquire (const std::string& name, std::chrono::milliseconds timeout) noexcept
{
    Attempt attempt;
    try
    {
        const auto folder = lockFolder();
        if (folder.empty())
            return attempt;

        auto held = std::make_unique<Held>();
        const auto path = folder + "/" + crossProcessLockName (name) + ".lock";
        held->descriptor = ::open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (held->descriptor < 0)
            return attempt;

        // Each acquisition opens the file anew: flock belongs to the open file,
        // so two threads of one process exclude each other as two processes do.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        auto pause = std::chrono::milliseconds (1);
        for (;;)
        {
            if (::flock (held->descriptor, LOCK_EX | LOCK_NB) == 0)
            {
                attempt.lock.reset (new CrossProcessLock (std::move (held)));
                attempt.failure = Failure::none;
                return attempt;
            }
            if (errno != EWOULDBLOCK && errno != EINTR)
                return attempt;
            if (std::chrono::steady_clock::now() >= deadline)
            {
                attempt.failure = Failure::heldByAnother;
                return attempt;
            }
            std::this_thread::sleep_for (pause);
            pause = std::min (pause * 2, std::chrono::milliseconds (20));
        }
    }
    catch (...)
    {
        attempt.lock.reset();
        attempt.failure = Failure::cannotMake;
        return attempt;
    }
}
} // namespace platform
