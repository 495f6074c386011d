#include "ModuleThreads.h"

#include "ExceptionText.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "ModulePin.h"

#include <condition_variable>
#include <list>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace backend
{
namespace
{
/** Logs the exception being handled after what; never throws. Only inside a catch block. */
void logCaught (const char* what) noexcept
{
    try
    {
        Logger::getInstance().error (what + redactForLog (capForLog (currentExceptionText())));
    }
    catch (...)
    {
    }
}
} // namespace

struct ModuleThreads::Entry
{
    std::thread thread;
    StopRequest stop;
    bool ended = false; // under State::mutex
};

struct ModuleThreads::State
{
    mutable std::mutex mutex;
    std::condition_variable ended;
    std::list<std::shared_ptr<Entry>> entries;
    bool draining = false;
    bool refusing = false;  // tests only
};

ModuleThreads::ModuleThreads() : state (std::make_shared<State>()) {}

ModuleThreads& ModuleThreads::getInstance()
{
    static ModuleThreads instance;
    return instance;
}

ModuleThreads::~ModuleThreads()
{
    const std::scoped_lock lock (state->mutex);
    for (auto& entry : state->entries)
        if (entry->thread.joinable())
            entry->thread.detach();
    state->entries.clear();
}

bool ModuleThreads::start (Body body, StopRequest stop)
{
    const std::scoped_lock lock (state->mutex);
    joinEndedLocked();

    if (state->draining || state->refusing)
        return false;

    auto entry = std::make_shared<Entry>();
    entry->stop = std::move (stop);

    try
    {
        // The thread holds the shared state and its own entry, never this
        // registry, which is destroyed at unload.
        entry->thread = std::thread ([sharedState = state, entry, body = std::move (body)]
        {
            try
            {
                body();
            }
            catch (...)
            {
                // A body reports its own failures; what still gets here ends
                // only this thread, and is said in the log.
                logCaught ("Module thread: its body ended by an exception: ");
            }

            {
                const std::scoped_lock endLock (sharedState->mutex);
                entry->ended = true;
            }
            sharedState->ended.notify_all();
        });
    }
    catch (const std::system_error&)
    {
        return false;
    }

    state->entries.push_back (std::move (entry));
    return true;
}

void ModuleThreads::setRefusingStartsForTesting (bool refuse) noexcept
{
    const std::scoped_lock lock (state->mutex);
    state->refusing = refuse;
}

int ModuleThreads::getRunningCount() const
{
    const std::scoped_lock lock (state->mutex);
    int running = 0;
    for (const auto& entry : state->entries)
        if (! entry->ended)
            ++running;
    return running;
}

void ModuleThreads::joinEndedLocked()
{
    // An ended thread has left the lock behind for good, so joining it here
    // waits only for its last few instructions.
    for (auto it = state->entries.begin(); it != state->entries.end();)
    {
        if ((*it)->ended)
        {
            if ((*it)->thread.joinable())
                (*it)->thread.join();
            it = state->entries.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

int ModuleThreads::drain (std::chrono::milliseconds bound) noexcept
{
    try
    {
        std::vector<StopRequest> stops;
        {
            const std::scoped_lock lock (state->mutex);
            state->draining = true;
            for (const auto& entry : state->entries)
                if (! entry->ended && entry->stop)
                    stops.push_back (entry->stop);
        }

        // Outside the lock: a stop request takes the locks of whatever it stops.
        for (auto& stop : stops)
        {
            try
            {
                stop();
            }
            catch (...)
            {
                logCaught ("Module thread: its stop request threw: ");
            }
        }

        int stuck = 0;
        {
            std::unique_lock lock (state->mutex);
            const auto allEnded = [this]
            {
                for (const auto& entry : state->entries)
                    if (! entry->ended)
                        return false;
                return true;
            };
            state->ended.wait_for (lock, bound, allEnded);

            joinEndedLocked();

            // What is left is stuck in a call nothing could abort. It must not
            // find its code gone when it returns.
            for (auto& entry : state->entries)
            {
                if (entry->thread.joinable())
                {
                    entry->thread.detach();
                    ++stuck;
                }
            }
            state->draining = false;
        }

        if (stuck > 0)
        {
            const bool pinned = platform::keepThisModuleLoaded();
            Logger::getInstance().warn (std::to_string (stuck) + " module thread(s) still running at unload; the module "
                                        + (pinned ? "stays loaded for them" : "could not be kept loaded"));
        }
        return stuck;
    }
    catch (...)
    {
        return -1;
    }
}
} // namespace backend
