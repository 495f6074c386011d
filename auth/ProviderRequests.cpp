#include "ProviderRequests.h"

#include "LogRedaction.h"
#include "Logger.h"
#include "ModuleThreads.h"
#include "ProviderResults.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace auth
{
namespace
{
OAuthResult runGuarded (const ProviderRequests::Work& work) noexcept
{
    try
    {
        return work();
    }
    catch (const std::exception& e)
    {
        return failedResult (std::string ("The request failed unexpectedly: ") + e.what());
    }
    catch (...)
    {
        return failedResult ("The request failed unexpectedly");
    }
}

/** Where a request thread says that an answer came, for the module's end,
    which waits for answers on the message thread. */
struct Arrivals
{
    std::mutex mutex;
    std::condition_variable came;
    std::uint64_t count = 0;

    void tell()
    {
        {
            const std::scoped_lock lock (mutex);
            ++count;
        }
        came.notify_all();
    }
};

Arrivals& arrivals()
{
    static Arrivals shared;
    return shared;
}
} // namespace

/** The results request threads have left, by request. Shared by the threads
    and the inbox; holds no completion. */
struct ProviderRequests::Mailbox
{
    std::mutex mutex;
    std::map<Id, OAuthResult> arrived;

    void put (Id id, OAuthResult result)
    {
        {
            const std::scoped_lock lock (mutex);
            arrived.insert_or_assign (id, std::move (result));
        }
        arrivals().tell();
    }

    std::map<Id, OAuthResult> takeAll()
    {
        const std::scoped_lock lock (mutex);
        return std::exchange (arrived, {});
    }

    bool has (Id id)
    {
        const std::scoped_lock lock (mutex);
        return arrived.count (id) != 0;
    }
};

/** The completions of the requests still running. Owned by its
    ProviderRequests alone; request threads hold only a weak pointer, which is
    locked on the message thread, so the inbox is always destroyed there. */
struct ProviderRequests::Inbox
{
    struct Waiting
    {
        Completion onDone;
        AtModuleEnd atModuleEnd = AtModuleEnd::dropped;
    };

    std::map<Id, Waiting> waiting;
    Id lastId = 0;
    const std::shared_ptr<Mailbox> mailbox = std::make_shared<Mailbox>();

    /** Calls the completions of every answer that has come. The caller holds
        this inbox: a completion may destroy its provider. */
    void deliverArrived()
    {
        for (auto& [id, result] : mailbox->takeAll())
        {
            const auto found = waiting.find (id);
            if (found == waiting.end())
                continue;

            // Taken out first: the completion may start another request.
            const auto onDone = std::move (found->second.onDone);
            waiting.erase (found);

            // A completion is a boundary: nothing leaves it as an exception.
            try
            {
                onDone (result);
            }
            catch (const std::exception& e)
            {
                Logger::getInstance().error ("Sign-in request: its completion failed: " + redactForLog (e.what()));
            }
            catch (...)
            {
                Logger::getInstance().error ("Sign-in request: its completion failed");
            }
        }
    }

    /** A request whose answer the module's end waits for is still out. */
    bool awaitsAnAnswer()
    {
        return std::any_of (waiting.begin(), waiting.end(), [this] (const auto& entry)
                            { return entry.second.atModuleEnd == AtModuleEnd::delivered && ! mailbox->has (entry.first); });
    }
};

/** Weak pointers only: an inbox goes with its provider. */
struct ProviderRequests::Inboxes
{
    std::mutex mutex;
    std::vector<std::weak_ptr<Inbox>> all;

    void add (const std::shared_ptr<Inbox>& inbox)
    {
        const std::scoped_lock lock (mutex);
        all.erase (std::remove_if (all.begin(), all.end(), [] (const auto& weak) { return weak.expired(); }), all.end());
        all.push_back (inbox);
    }

    std::vector<std::shared_ptr<Inbox>> alive()
    {
        const std::scoped_lock lock (mutex);
        std::vector<std::shared_ptr<Inbox>> found;
        for (const auto& weak : all)
            if (auto inbox = weak.lock())
                found.push_back (std::move (inbox));
        return found;
    }
};

ProviderRequests::Inboxes& ProviderRequests::allInboxes()
{
    static Inboxes registry;
    return registry;
}

ProviderRequests::ProviderRequests() : inbox (std::make_shared<Inbox>())
{
    allInboxes().add (inbox);
}

ProviderRequests::~ProviderRequests() = default;

ProviderRequests::Id ProviderRequests::run (Work work, Completion onDone, AtModuleEnd atModuleEnd)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto id = ++inbox->lastId;
    inbox->waiting.emplace (id, Inbox::Waiting { std::move (onDone), atModuleEnd });

    // Delivered on a later turn of the message loop: the request thread's
    // message, or the module's end.
    const auto postResult = [id, mailbox = inbox->mailbox, to = std::weak_ptr<Inbox> (inbox)] (OAuthResult result)
    {
        mailbox->put (id, std::move (result));

        // Without a message manager (the module is going) the message is
        // destroyed at once, on this thread; it holds only a weak pointer.
        juce::MessageManager::callAsync ([to]
        {
            if (const auto target = to.lock())
                target->deliverArrived();
        });
    };

    const auto stopped = std::make_shared<std::atomic<bool>> (false);
    const bool started = backend::ModuleThreads::getInstance().start (
        [work = std::move (work), postResult, stopped]
        {
            auto result = runGuarded (work);
            if (! stopped->load())
                postResult (std::move (result));
        },
        // The module is going: nothing is handed back any more. A request on
        // the network cannot be cut short; it ends by its own time-out.
        [stopped] { stopped->store (true); });

    if (! started)
        postResult (failedResult ("The request could not be started: no thread is available."));
    return id;
}

void ProviderRequests::drop (Id id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    inbox->waiting.erase (id);
}

void ProviderRequests::deliverAtModuleEnd (std::chrono::steady_clock::time_point deadline)
{
    auto& came = arrivals();
    for (;;)
    {
        std::uint64_t seen = 0;
        {
            const std::scoped_lock lock (came.mutex);
            seen = came.count;
        }

        bool awaiting = false;
        for (const auto& inbox : allInboxes().alive())
        {
            inbox->deliverArrived();
            awaiting = awaiting || inbox->awaitsAnAnswer();
        }

        if (! awaiting)
            return;

        std::unique_lock lock (came.mutex);
        if (! came.came.wait_until (lock, deadline, [&came, seen] { return came.count != seen; }))
        {
            Logger::getInstance().warn ("The module is ending: a provider's answer did not come in time and is not waited for");
            return;
        }
    }
}

void ProviderRequests::dropAllAtModuleEnd()
{
    for (const auto& inbox : allInboxes().alive())
    {
        // Destroyed here, on the message thread: a completion may hold what
        // must not go inside the module's unload (a refresh's flight).
        auto dropped = std::exchange (inbox->waiting, {});
        inbox->mailbox->takeAll();
    }
}
} // namespace auth
