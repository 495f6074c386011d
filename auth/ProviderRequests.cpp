#include "ProviderRequests.h"

#include "LogRedaction.h"
#include "Logger.h"
#include "ModuleThreads.h"
#include "ProviderResults.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <map>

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
} // namespace

/** The completions of the requests still running. Owned by its
    ProviderRequests alone; request threads hold only a weak pointer, which is
    locked on the message thread, so the inbox is always destroyed there. */
struct ProviderRequests::Inbox
{
    std::map<Id, Completion> waiting;
    Id lastId = 0;

    void deliver (Id id, const OAuthResult& result)
    {
        const auto found = waiting.find (id);
        if (found == waiting.end())
            return;

        // Taken out first: the completion may start another request, or
        // destroy the provider and with it this inbox (the caller holds it).
        const auto onDone = std::move (found->second);
        waiting.erase (found);
        onDone (result);
    }
};

ProviderRequests::ProviderRequests() : inbox (std::make_shared<Inbox>()) {}

ProviderRequests::~ProviderRequests() = default;

ProviderRequests::Id ProviderRequests::run (Work work, Completion onDone)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto id = ++inbox->lastId;
    inbox->waiting.emplace (id, std::move (onDone));

    std::weak_ptr<Inbox> to = inbox;
    const auto stopped = std::make_shared<std::atomic<bool>> (false);

    const bool started = backend::ModuleThreads::getInstance().start (
        [work = std::move (work), to, id, stopped]
        {
            auto result = runGuarded (work);
            if (! stopped->load())
                postResult (to, id, std::move (result));
        },
        // The module is going: nothing is handed back any more. A request on
        // the network cannot be cut short; it ends by its own time-out.
        [stopped] { stopped->store (true); });

    if (! started)
        postResult (std::move (to), id, failedResult ("The request could not be started: no thread is available."));
    return id;
}

void ProviderRequests::drop (Id id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    inbox->waiting.erase (id);
}

void ProviderRequests::postResult (std::weak_ptr<Inbox> to, Id id, OAuthResult result)
{
    // Without a message manager (the module is going) the message is
    // destroyed at once, on this thread; it holds only a weak pointer.
    juce::MessageManager::callAsync ([to = std::move (to), id, result = std::move (result)]
    {
        // A posted message is a boundary: nothing leaves it as an exception.
        try
        {
            if (const auto inbox = to.lock())
                inbox->deliver (id, result);
        }
        catch (const std::exception& e)
        {
            Logger::getInstance().error ("Sign-in request: its completion failed: " + redactForLog (e.what()));
        }
        catch (...)
        {
            Logger::getInstance().error ("Sign-in request: its completion failed");
        }
    });
}
} // namespace auth
