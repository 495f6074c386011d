// Linked into every test program: at the end of the run, the module threads
// still running (requests of clients a test has let go, which never wait for
// their answers) are drained as the module's exit entry point drains them.
// Without it they may still run while the process's statics are destroyed.

#include "ModuleThreads.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
class ModuleThreadsAtExit : public testing::Environment
{
public:
    void TearDown() override
    {
        if (const auto letGo = backend::ModuleThreads::getInstance().drain (std::chrono::seconds (20)); letGo != 0)
            ADD_FAILURE() << letGo << " module threads did not end at the end of the test program";
    }
};

// Registered before main's own environments, so torn down after them.
[[maybe_unused]] testing::Environment* const registered = testing::AddGlobalTestEnvironment (new ModuleThreadsAtExit());
} // namespace
