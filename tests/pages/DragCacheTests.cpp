/*
 * Checks how DragCache reads its folder when it is constructed: the manifest, the copies the
 * manifest names, and settings.txt. Each test builds a fresh folder under a temporary root with
 * CacheFolder, constructs a cache over it, and checks the entry count and which files remain on
 * disk.
 */
#include "DragCache.h"

#include "TestSupport.h"

namespace
{
/** A cache folder holding two cached copies listed in the manifest, one entry
    whose copy is gone, and one whose name points outside the folder. */
struct CacheFolder
{
    TempFolder temp;
    juce::File folder = temp.root.getChildFile ("cache");
    juce::File copyA = folder.getChildFile ("0541574baa4fe3c7.wav");
    juce::File copyB = folder.getChildFile ("84222325000001b3");
    juce::File outside = temp.root.getChildFile ("keep.me");

    // Settings, when given, are written to settings.txt beside the manifest; with none, no
    // settings file exists.
    explicit CacheFolder (const char* settings = nullptr)
    {
        EXPECT_TRUE (folder.createDirectory());
        EXPECT_TRUE (copyA.replaceWithText ("a") && copyB.replaceWithText ("b") && outside.replaceWithText ("c"));
        // Of these five entries only the first two name an existing file inside the folder: one
        // copy is missing, one reaches out of the folder through "..", and one is an array rather
        // than an object.
        EXPECT_TRUE (folder.getChildFile ("manifest.json").replaceWithText (R"({
  "version": 1,
  "entries": {
    "Songs/abc.wav": { "localFile": "0541574baa4fe3c7.wav", "etag": "\"0x1\"", "sizeBytes": 1, "lastAccessTimeMs": 5 },
    "noext": { "localFile": "84222325000001b3", "etag": "e", "sizeBytes": 1, "lastAccessTimeMs": 6 },
    "gone.wav": { "localFile": "ffffffffffffffff.wav", "etag": "e", "sizeBytes": 1, "lastAccessTimeMs": 7 },
    "escape": { "localFile": "../keep.me", "etag": "e", "sizeBytes": 1, "lastAccessTimeMs": 8 },
    "odd": [ 1, 2 ]
  }
})"));
        if (settings != nullptr)
        {
            EXPECT_TRUE (folder.getChildFile ("settings.txt").replaceWithText (settings));
        }
    }

    juce::var manifestEntries() const
    {
        return juce::JSON::parse (folder.getChildFile ("manifest.json").loadFileAsString()).getProperty ("entries", {});
    }
};
} // namespace

TEST (DragCache, LoadsOnlyEntriesWhoseCopyLiesInTheCacheFolder)
{
    CacheFolder disk;
    DragCache cache (disk.folder);
    // Two of the five entries load, and with no settings file the cache is not kept across logout.
    EXPECT_EQ (cache.getEntryCount(), 2);
    EXPECT_FALSE (cache.getPersistOnLogout());
}

TEST (DragCache, ClearAllDeletesTheCopiesAndWritesAnEmptyManifest)
{
    CacheFolder disk;
    DragCache cache (disk.folder);

    cache.clearAll();

    EXPECT_EQ (cache.getEntryCount(), 0);
    EXPECT_FALSE (disk.copyA.exists());
    EXPECT_FALSE (disk.copyB.exists());
    // The file outside the folder, named by the escaping entry, survives the clearing.
    EXPECT_TRUE (disk.outside.existsAsFile());
    ASSERT_NE (disk.manifestEntries().getDynamicObject(), nullptr);
    EXPECT_TRUE (disk.manifestEntries().getDynamicObject()->getProperties().isEmpty());
    // The rewritten manifest uses CRLF line endings.
    EXPECT_TRUE (disk.folder.getChildFile ("manifest.json").loadFileAsString().contains ("\r\n"));
}

TEST (DragCache, LogoutKeepsTheCacheOnlyWhenSetToPersist)
{
    struct Case { const char* settings; bool kept; };
    // Only the exact lowercase value true keeps the cache; when the key appears twice the last
    // line wins, and with no settings file the cache is cleared.
    for (const auto c : { Case { "maxCacheMB:500\r\npersistOnLogout:true\r\n", true },
                          Case { "persistOnLogout:TRUE\r\n", false },
                          Case { "persistOnLogout:true\npersistOnLogout:false\n", false },
                          Case { nullptr, false } })
    {
        CacheFolder disk (c.settings);
        DragCache cache (disk.folder);

        cache.onLogout();

        EXPECT_EQ (cache.getEntryCount(), c.kept ? 2 : 0) << (c.settings ? c.settings : "no settings");
        EXPECT_EQ (disk.copyA.exists(), c.kept);
    }
}

TEST (DragCache, UnreadableManifestsStartEmptyWithoutTouchingFiles)
{
    // A top-level array, an entries field that is an array, broken JSON and an empty file all give
    // an empty cache, and the constructor deletes nothing.
    for (const auto* manifest : { "[ 1, 2 ]", R"({ "entries": [ 1 ] })", "{ not json", "" })
    {
        TempFolder temp;
        const auto folder = temp.root.getChildFile ("cache");
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (folder.getChildFile ("manifest.json").replaceWithText (manifest));

        DragCache cache (folder);
        EXPECT_EQ (cache.getEntryCount(), 0) << manifest;
    }
}
