// What every test process here sets up before the GUI framework starts.

#include "Environment.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
/** The log in a folder of the process's own, so that parallel test
    processes never read each other's lines. */
class NativeDragTestEnvironment final : public testing::Environment
{
public:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("quillmere-native-drag-tests");
        folder.createDirectory();
        testsupport::setEnvironment ("TEMP", folder.getFullPathName());
    }

    void TearDown() override { folder.deleteRecursively(); }

private:
    juce::File folder;
};

// Registered before main() adds the GUI framework's environment, so it runs first.
[[maybe_unused]] const auto* const environment = testing::AddGlobalTestEnvironment (new NativeDragTestEnvironment());
} // namespace
