// Linked into every test program: a case ends once the work it started has
// (the module's threads and the messages they posted). Under Wine a suite's
// cases share one process and one TEMP: a thread of an earlier case would
// otherwise log, write files or count as running in a later case's time.

#include "ModuleThreadsDrain.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
class CaseWorkWait : public testing::EmptyTestEventListener
{
public:
    // Called before the result printer's: a failure added here is the case's.
    void OnTestEnd (const testing::TestInfo&) override
    {
        // Threads found stuck once are not waited for again in every later case.
        const auto left = testsupport::waitForModuleWork (bound, stuck);
        if (left > stuck)
            ADD_FAILURE() << left - stuck << " module thread(s) this case started still ran "
                          << std::chrono::duration_cast<std::chrono::seconds> (bound).count() << " s after it ended";
        stuck = left;
    }

private:
    static constexpr std::chrono::milliseconds bound { 30000 };
    int stuck = 0;
};

struct CaseWorkWaitInstalled
{
    CaseWorkWaitInstalled() { testing::UnitTest::GetInstance()->listeners().Append (new CaseWorkWait()); }
};

[[maybe_unused]] const CaseWorkWaitInstalled installed;
} // namespace
