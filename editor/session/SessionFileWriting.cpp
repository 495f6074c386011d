/*
 * Sends every session-file write to one named lane of a single static StepLanes, through one
 * shared InTurn instance. Writes from all editors therefore run one at a time, in the order they
 * were posted.
 */
#include "SessionFileWriting.h"

#include "Logger.h"
#include "StepLanes.h"

namespace
{
StepLanes& fileLanes()
{
    static StepLanes lanes ("A write of the session's files");
    return lanes;
}

class InTurn final : public SessionFileWriting
{
public:
    void post (Write write) override
    {
        // Shared by the run and the answer: the answer tells whether it ran.
        auto pending = std::make_shared<Write> (std::move (write));
        // Only the run sets ran to true. The answer comes whether or not the step ran, so ran lets
        // it tell a dropped write from a finished one.
        auto ran = std::make_shared<bool> (false);

        StepLanes::Step step;
        step.run = [pending, ran] (const StepLanes::Turn&)
        {
            *ran = true;
            (*pending)();
        };
        step.answer = [ran]
        {
            if (! *ran)
                Logger::getInstance().warn ("A write of the session's files was not run (no thread, or the module is ending)");
        };
        fileLanes().post ("session-files", std::move (step));
    }
};
} // namespace

std::shared_ptr<SessionFileWriting> SessionFileWriting::inTurn()
{
    static const auto writing = std::make_shared<InTurn>();
    return writing;
}

void SessionFileWriting::endAtModuleEnd (std::chrono::steady_clock::time_point deadline)
{
    fileLanes().endAtModuleEnd (deadline);
}
