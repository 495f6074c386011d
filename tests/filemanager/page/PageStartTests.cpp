// What the Files page does with its surroundings when it is built: the drag
// cache it is given is trimmed to its limit.

#include "DragCache.h"
#include "FileManagerView.h"
#include "TempFolder.h"
#include "TestPageServices.h"

#include <gtest/gtest.h>

TEST (FilesPageStart, TrimsTheDragCacheItIsGivenToItsLimit)
{
    testsupport::TempFolder temp;
    const auto folder = temp.root.getChildFile ("cache");
    ASSERT_TRUE (folder.createDirectory());

    // A cache left over its limit by an earlier process: a 1 MB limit and two
    // entries of 1 MB each, the older one used first.
    ASSERT_TRUE (folder.getChildFile ("settings.txt").replaceWithText ("maxCacheMB:1\r\npersistOnLogout:false\r\n"));
    juce::String entries;
    for (const auto& [key, time] : { std::pair { "old", 1 }, std::pair { "new", 2 } })
    {
        const auto name = DragCache::makeCacheFileName (key, ".wav");
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText (key));
        entries << (entries.isEmpty() ? "" : ",") << "\"" << key << "\": { \"localFile\": \"" << name
                << "\", \"etag\": \"e\", \"sizeBytes\": 1048576, \"lastAccessTimeMs\": " << time << " }";
    }
    ASSERT_TRUE (folder.getChildFile ("manifest.json").replaceWithText ("{ \"version\": 1, \"entries\": { " + entries + " } }"));

    DragCache cache (folder);
    ASSERT_EQ (cache.getEntryCount(), 2);

    filemanager::PageEnvironment environment;
    environment.tempRoot = temp.root;
    environment.appDataRoot = temp.root.getChildFile ("appdata");
    environment.dragCache = &cache;
    {
        FileManagerView page (testPageServices(), environment);
    }

    EXPECT_EQ (cache.getEntryCount(), 1);
    EXPECT_EQ (cache.getTotalBytes(), 1048576);
    EXPECT_EQ (cache.getCachedFile ("old"), juce::File()) << "the least recently used copy goes";
    EXPECT_TRUE (cache.getCachedFile ("new").existsAsFile());
}
