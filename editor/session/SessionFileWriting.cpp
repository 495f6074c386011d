#include "SessionFileWriting.h"

#include "Logger.h"
#include "ModuleThreads.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace
{
void runGuarded (const SessionFileWriting::Write& write) noexcept
{
    try
    {
        write();
    }
    catch (...)
    {
        Logger::getInstance().error ("A write of the session's files failed unexpectedly");
    }
}

class InTurn final : public SessionFileWriting
{
public:
    void post (Write write) override
    {
        {
            const std::scoped_lock lock (queue->mutex);
            queue->waiting.push_back (std::move (write));
            if (queue->taking)
                return;
            queue->taking = true;
        }

        // The thread takes writes until none is left; the next post starts
        // another.
        const auto stopped = std::make_shared<std::atomic<bool>> (false);
        const bool started = backend::ModuleThreads::getInstance().start ([queue = queue, stopped]
        {
            for (;;)
            {
                Write next;
                {
                    const std::scoped_lock lock (queue->mutex);
                    if (queue->waiting.empty() || stopped->load())
                    {
                        queue->waiting.clear();
                        queue->taking = false;
                        return;
                    }
                    next = std::move (queue->waiting.front());
                    queue->waiting.pop_front();
                }
                runGuarded (next);
            }
        },
        [stopped] { stopped->store (true); });

        if (! started)
        {
            const std::scoped_lock lock (queue->mutex);
            queue->waiting.clear();
            queue->taking = false;
            Logger::getInstance().warn ("The session's files were not written: no thread is available");
        }
    }

private:
    struct Queue
    {
        std::mutex mutex;
        std::deque<Write> waiting;
        bool taking = false;
    };

    const std::shared_ptr<Queue> queue = std::make_shared<Queue>();
};
} // namespace

std::shared_ptr<SessionFileWriting> SessionFileWriting::inTurn()
{
    static const auto writing = std::make_shared<InTurn>();
    return writing;
}
