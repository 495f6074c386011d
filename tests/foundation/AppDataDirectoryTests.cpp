#include "AppDataDirectory.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace
{
#if JUCE_WINDOWS
// The system's own name for the user's roaming application-data folder.
TEST (AppDataDirectory, IsTheProductFolderInTheUsersRoamingApplicationData)
{
    const auto* appData = _wgetenv (L"APPDATA");
    ASSERT_NE (appData, nullptr);

    const auto folder = getAppDataDirectory();
    EXPECT_EQ (folder.getFileName(), "quillmere");
    EXPECT_TRUE (folder.getParentDirectory().getFullPathName().equalsIgnoreCase (juce::String (appData)))
        << folder.getFullPathName() << " is not under " << juce::String (appData);
}
#else
/** HOME set to a folder of the test's own while it lives. */
struct ScopedHome
{
    explicit ScopedHome (const juce::File& home)
    {
        if (const auto* value = std::getenv ("HOME"))
            previous = value;
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome()
    {
        if (previous.has_value())
            setenv ("HOME", previous->c_str(), 1);
        else
            unsetenv ("HOME");
    }

    std::optional<std::string> previous;
};

// With a home of its own, the folder is the one the user's settings live in
// on this system, named here without the code's expression, and asking for
// it creates nothing.
TEST (AppDataDirectory, IsTheProductFolderInTheUsersConfigurationFolderAndIsNotCreated)
{
    testsupport::TempFolder home;
    ASSERT_TRUE (home.root.createDirectory());
    const ScopedHome scoped (home.root);

    const auto folder = getAppDataDirectory();

    EXPECT_EQ (folder.getFullPathName(), home.root.getFullPathName() + "/.config/quillmere");
    EXPECT_FALSE (folder.exists());
    EXPECT_FALSE (folder.getParentDirectory().exists()) << "nor is the folder above it";
}
#endif

TEST (LogicalSize, NullPeerLeavesTheSizeUnchanged)
{
    int width = 500, height = 700;
    toLogicalSize (nullptr, width, height);
    EXPECT_EQ (width, 500);
    EXPECT_EQ (height, 700);
}
} // namespace
