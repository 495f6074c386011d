#include "ModuleThreadsDrain.h"

#include "ModuleThreads.h"

#include <gtest/gtest.h>

#include <chrono>

namespace testsupport
{
void drainModuleThreads()
{
    if (const auto letGo = backend::ModuleThreads::getInstance().drain (std::chrono::seconds (20)); letGo != 0)
        ADD_FAILURE() << letGo << " module threads did not end at the end of the test program";
}
} // namespace testsupport
