#include "BoundedStoreCalls.h"

#include "Logger.h"
#include "ModuleThreads.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace auth
{
struct BoundedStoreCalls::Call
{
    enum class Stage
    {
        queued,
        running,
        ran,
        failed,     // threw
        abandoned   // its asker stopped waiting: it never starts, or its result is dropped
    };

    std::function<void()> work;
    Stage stage = Stage::queued;    // under State::mutex

    bool ended() const noexcept { return stage == Stage::ran || stage == Stage::failed; }
};

struct BoundedStoreCalls::State
{
    struct Lane
    {
        std::deque<std::shared_ptr<Call>> queue;
        bool running = false;       // a thread takes its calls; it goes when the queue is empty
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, Lane> lanes;
};

namespace
{
bool startLaneThread (std::function<void()> body) noexcept
{
    try
    {
        // The lane's thread ends by itself once its queue is empty; a call
        // stuck in the store cannot be cut short, so there is nothing to ask it.
        return backend::ModuleThreads::getInstance().start (std::move (body), {});
    }
    catch (...)
    {
        return false;
    }
}
} // namespace

BoundedStoreCalls::BoundedStoreCalls() : state (std::make_shared<State>()) {}

BoundedStoreCalls::~BoundedStoreCalls() = default;

BoundedStoreCalls& BoundedStoreCalls::forProcess()
{
    static BoundedStoreCalls calls;
    return calls;
}

bool BoundedStoreCalls::runCall (const std::string& lane, std::function<void()> work, std::chrono::milliseconds bound)
{
    try
    {
        auto call = std::make_shared<Call>();
        call->work = std::move (work);

        bool startRunner = false;
        {
            const std::scoped_lock lock (state->mutex);
            auto& queued = state->lanes[lane];
            queued.queue.push_back (call);
            startRunner = ! queued.running;
            queued.running = true;
        }

        if (startRunner && ! startLaneThread ([sharedState = state, lane] { runLane (sharedState, lane, nullptr); }))
        {
            Logger::getInstance().warn ("Keychain call for " + lane + " runs on the asking thread: no thread could be started");
            runLane (state, lane, call);
        }

        std::unique_lock lock (state->mutex);
        if (state->changed.wait_for (lock, bound, [&call] { return call->ended(); }))
            return call->stage == Call::Stage::ran;

        // Not started yet: it never will, and what it holds goes now.
        if (call->stage == Call::Stage::queued)
        {
            auto& queue = state->lanes[lane].queue;
            queue.erase (std::remove (queue.begin(), queue.end(), call), queue.end());
        }
        call->stage = Call::Stage::abandoned;
        lock.unlock();

        Logger::getInstance().error ("Keychain did not answer within " + std::to_string (bound.count())
                                     + " ms for: " + lane);
        return false;
    }
    catch (...)
    {
        Logger::getInstance().error ("Keychain call for " + lane + " could not be made");
        return false;
    }
}

void BoundedStoreCalls::runLane (const std::shared_ptr<State>& state, const std::string& lane,
                                 const std::shared_ptr<Call>& until)
{
    // On the asker's own thread (until set), only until the asker's call has
    // ended: the calls queued behind it go to a thread of their own when one
    // can be had.
    auto inlineUntil = until;

    for (;;)
    {
        std::shared_ptr<Call> next;
        bool handOn = false;
        {
            const std::scoped_lock lock (state->mutex);
            auto& queued = state->lanes[lane];
            if (queued.queue.empty())
            {
                state->lanes.erase (lane);
                return;
            }

            if (inlineUntil != nullptr && inlineUntil->stage != Call::Stage::queued && inlineUntil->stage != Call::Stage::running)
            {
                handOn = true;
            }
            else
            {
                next = queued.queue.front();
                queued.queue.pop_front();
                if (next->stage != Call::Stage::queued)
                    continue;
                next->stage = Call::Stage::running;
            }
        }

        if (handOn)
        {
            if (startLaneThread ([state, lane] { runLane (state, lane, nullptr); }))
                return;
            inlineUntil = nullptr;
            continue;
        }

        bool ran = false;
        try
        {
            next->work();
            ran = true;
        }
        catch (...)
        {
            Logger::getInstance().error ("Keychain call for " + lane + " ended by an exception");
        }

        {
            const std::scoped_lock lock (state->mutex);
            if (next->stage == Call::Stage::running)
                next->stage = ran ? Call::Stage::ran : Call::Stage::failed;
        }
        state->changed.notify_all();
    }
}
} // namespace auth
