// Linked into every test program: at the end of the run, the module threads
// still running are drained as the module's exit entry point drains them.
// Without it they may still run while the process's statics are destroyed.
// A program with the GUI environment has drained them already, before the
// framework went down.

#include "ModuleThreadsDrain.h"

#include <gtest/gtest.h>

namespace
{
class ModuleThreadsAtExit : public testing::Environment
{
public:
    void TearDown() override { testsupport::drainModuleThreads(); }
};

// Registered before main's own environments, so torn down after them.
[[maybe_unused]] testing::Environment* const registered = testing::AddGlobalTestEnvironment (new ModuleThreadsAtExit());
} // namespace
