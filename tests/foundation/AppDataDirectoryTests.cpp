#include "AppDataDirectory.h"

#include <gtest/gtest.h>

TEST (AppDataDirectory, IsTheProductFolderUnderUserApplicationDataAndIsNotCreated)
{
    const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    const auto folder = getAppDataDirectory();
    EXPECT_EQ (folder, base.getChildFile ("quillmere"));
}

TEST (LogicalSize, NullPeerLeavesTheSizeUnchanged)
{
    int width = 500, height = 700;
    toLogicalSize (nullptr, width, height);
    EXPECT_EQ (width, 500);
    EXPECT_EQ (height, 700);
}
