#include "CredentialLocking.h"

#include "CrossProcessLock.h"
#include "Logger.h"
#include "ModuleThreads.h"
#include "ProviderResults.h"
#include "TokenStorage.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <set>

namespace
{
class AcrossProcesses final : public CredentialLocking
{
public:
    /** The steps of one credential start in the order they were asked for
        in this process (a sign-in's save before the logout that follows
        it): one thread per credential takes them in turn. A step handed a
        lock already held runs at once on a thread of its own: the steps
        queued behind it may be waiting for that very lock. */
    void run (OAuthProvider provider, Held held, Step step, std::shared_ptr<SessionClock> clock, After after) override
    {
        start (provider, std::move (held), Job { std::move (step), std::move (clock), std::move (after), true });
    }

    void runUnlocked (OAuthProvider provider, Step step, std::shared_ptr<SessionClock> clock, After after) override
    {
        start (provider, nullptr, Job { std::move (step), std::move (clock), std::move (after), false });
    }

    Held tryNow (OAuthProvider provider) override
    {
        auto lock = platform::CrossProcessLock::acquire (lockName (provider), std::chrono::milliseconds (0));
        return lock != nullptr ? std::make_shared<Hold> (Hold { std::move (lock) }) : nullptr;
    }

private:
    struct Job
    {
        Step step;
        std::shared_ptr<SessionClock> clock;
        After after;
        bool takesLock = true;
    };

    void start (OAuthProvider provider, Held held, Job job)
    {
        const auto name = lockName (provider);
        const auto stopped = std::make_shared<std::atomic<bool>> (false);
        auto& threads = backend::ModuleThreads::getInstance();
        const auto stop = [stopped] { stopped->store (true); };

        if (held != nullptr)
        {
            if (! threads.start ([name, held = std::move (held), job = std::move (job), stopped]() mutable
                                 { runJob (name, std::move (held), job, *stopped); },
                                 stop))
                notStarted();
            return;
        }

        bool startTaker = false;
        {
            const std::scoped_lock lock (queues->mutex);
            queues->waiting[name].push_back (std::move (job));
            startTaker = queues->taking.insert (name).second;
        }
        if (! startTaker)
            return;

        const bool started = threads.start ([queues = queues, name, stopped]
        {
            for (;;)
            {
                Job next;
                {
                    const std::scoped_lock lock (queues->mutex);
                    auto& waiting = queues->waiting[name];
                    if (waiting.empty() || stopped->load())
                    {
                        queues->taking.erase (name);
                        return;
                    }
                    next = std::move (waiting.front());
                    waiting.pop_front();
                }
                runJob (name, nullptr, next, *stopped);
            }
        }, stop);

        if (! started)
        {
            const std::scoped_lock lock (queues->mutex);
            queues->taking.erase (name);
            queues->waiting.erase (name);
            notStarted();
        }
    }

    /** The steps waiting for each credential's lock, by lock name, and the
        names a thread is taking steps of. */
    struct Queues
    {
        std::mutex mutex;
        std::map<std::string, std::deque<Job>> waiting;
        std::set<std::string> taking;
    };

    static void runJob (const std::string& name, Held held, Job& job, const std::atomic<bool>& stopped)
    {
        auto hold = held != nullptr || ! job.takesLock ? std::move (held) : take (name, stopped);
        if (stopped.load())
            return;

        try
        {
            job.step (hold);
        }
        catch (...)
        {
            Logger::getInstance().error ("A step over the stored credential failed unexpectedly");
        }

        // The step keeps what it still needs of the lock.
        hold.reset();
        if (! stopped.load())
            job.clock->post (std::move (job.after));
    }

    static void notStarted()
    {
        Logger::getInstance().error ("A step over the stored credential could not be started: no thread is available");
    }

    const std::shared_ptr<Queues> queues = std::make_shared<Queues>();

    /** The lock, waited for in short turns so that the module's exit ends
        the wait. */
    static Held take (const std::string& name, const std::atomic<bool>& stopped)
    {
        if (auto lock = platform::CrossProcessLock::acquireUnless (name, std::chrono::milliseconds (lockWaitMs()),
                                                                    [&stopped] { return stopped.load(); }))
            return std::make_shared<Hold> (Hold { std::move (lock) });

        Logger::getInstance().warn ("The stored credential stayed locked by another step for too long");
        return nullptr;
    }
};
} // namespace

bool CredentialLocking::ifUnlocked (OAuthProvider provider, const std::function<void()>& fn)
{
    const auto held = tryNow (provider);
    if (held == nullptr)
        return false;
    fn();
    return true;
}

int CredentialLocking::lockWaitMs() noexcept
{
    return 2 * auth::providerRequestTimeoutMs + 1000;
}

std::string CredentialLocking::lockName (OAuthProvider provider)
{
    return "credential." + TokenStorage::providerToString (provider);
}

std::shared_ptr<CredentialLocking> CredentialLocking::acrossProcesses()
{
    static const auto locking = std::make_shared<AcrossProcesses>();
    return locking;
}
