#include "DragCache.h"
#include "DragCacheNames.h"

#include <CrossProcessLock.h>
#include <LogReader.h>
#include <TempFolder.h>
#include <WholeFile.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>
#include <vector>

using testsupport::LogReader;
using testsupport::TempFolder;

namespace
{
juce::String cacheName (const std::string& key, const std::string& extension)
{
    return DragCache::makeCacheFileName (key, extension);
}

/** manifest.json's lock, held as another process holding it for longer
    than a change waits for it makes it. */
std::unique_ptr<platform::CrossProcessLock> holdManifestLock (const juce::File& folder)
{
    auto held = platform::CrossProcessLock::acquire (wholefile::lockNameFor (folder.getChildFile ("manifest.json")),
                                                     std::chrono::seconds (1));
    EXPECT_NE (held, nullptr);
    return held;
}

/** Files a user or another program put in or beside the cache folder, none of
    them named as the cache names its copies: the cache never touches them. */
struct Bystanders
{
    std::vector<juce::File> files;

    explicit Bystanders (const juce::File& folder)
        : files { folder.getChildFile ("notes.txt"),
                  folder.getChildFile ("0541574BAA4FE3C7.wav"),               // upper-case digits
                  folder.getChildFile ("0541574baa4fe3c.wav"),                // fifteen digits
                  folder.getChildFile ("0541574baa4fe3c7.tar.gz"),            // not a plain extension
                  folder.getChildFile ("Sub").getChildFile (cacheName ("k", ".wav")),
                  folder.getParentDirectory().getChildFile (cacheName ("k", ".wav")) }
    {
        for (const auto& f : files)
            EXPECT_TRUE (f.getParentDirectory().createDirectory() && f.replaceWithText ("mine")) << f.getFullPathName();
    }

    void expectUntouched() const
    {
        for (const auto& f : files)
            EXPECT_EQ (f.loadFileAsString(), "mine") << f.getFullPathName();
    }
};

/** A cache folder holding two cached copies listed in the manifest, one entry
    whose copy is gone, one whose name points outside the folder and one whose
    name is not the one the cache gives its key (its file is then a copy no
    entry names). */
struct CacheFolder
{
    TempFolder temp;
    juce::File folder = temp.root.getChildFile ("cache");
    juce::File copyA = folder.getChildFile (cacheName ("Songs/abc.wav", ".wav"));
    juce::File copyB = folder.getChildFile (cacheName ("noext", ""));
    juce::File foreign = folder.getChildFile (cacheName ("someone else", ".wav"));
    juce::File outside = temp.root.getChildFile ("keep.me");
    std::unique_ptr<Bystanders> bystanders;

    explicit CacheFolder (const char* settings = nullptr)
    {
        EXPECT_TRUE (folder.createDirectory());
        EXPECT_TRUE (copyA.replaceWithText ("a") && copyB.replaceWithText ("b")
                     && foreign.replaceWithText ("f") && outside.replaceWithText ("c"));
        bystanders = std::make_unique<Bystanders> (folder);
        EXPECT_TRUE (folder.getChildFile ("manifest.json").replaceWithText (R"({
  "version": 1,
  "entries": {
    "Songs/abc.wav": { "localFile": ")" + copyA.getFileName() + R"(", "etag": "\"0x1\"", "sizeBytes": 1, "lastAccessTimeMs": 5 },
    "noext": { "localFile": ")" + copyB.getFileName() + R"(", "etag": "e", "sizeBytes": 1, "lastAccessTimeMs": 6 },
    "gone.wav": { "localFile": ")" + cacheName ("gone.wav", ".wav") + R"(", "etag": "e", "sizeBytes": 1, "lastAccessTimeMs": 7 },
    "escape": { "localFile": "../keep.me", "etag": "e", "sizeBytes": 1, "lastAccessTimeMs": 8 },
    "borrowed": { "localFile": ")" + foreign.getFileName() + R"(", "etag": "e", "sizeBytes": 1, "lastAccessTimeMs": 9 },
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

/** An empty cache folder, a source folder for "downloaded" files and a clock
    the test moves. */
struct EmptyCache
{
    TempFolder temp;
    juce::File folder = temp.root.getChildFile ("cache");
    juce::File downloads = temp.root.getChildFile ("downloads");
    juce::int64 now = 1000;
    DragCache cache { folder, [this] { return now; } };

    EmptyCache() { EXPECT_TRUE (downloads.createDirectory()); }

    juce::File downloaded (const juce::String& name, const juce::String& content = "x")
    {
        const auto file = downloads.getChildFile (name);
        EXPECT_TRUE (file.replaceWithText (content));
        return file;
    }

    /** Stores a file of that name under key at the given time. */
    void storeAt (juce::int64 time, const std::string& key, juce::int64 size, const juce::String& name = "f.wav")
    {
        now = time;
        cache.store (key, downloaded (name, key), "\"etag-" + key + "\"", size);
    }
};
} // namespace

//==============================================================================
TEST (DragCacheNames, FollowTheTwoHashRuleWithTheExtensionAsItIs)
{
    struct Case { const char* key; const char* extension; const char* name; };
    for (const auto c : { Case { "abc", ".wav", "0541574baa4fe3c7.wav" },
                          Case { "", ".WAV", "84222325000001b3.WAV" },
                          Case { "", "", "84222325000001b3" } })
        EXPECT_EQ (DragCache::makeCacheFileName (c.key, c.extension), c.name) << c.key;
}

TEST (DragCacheNames, KeysSeparateUsersScopesAndProjects)
{
    const auto base = DragCache::makeKey ("u1", "personal", "", "a/b.wav");
    for (const auto& other : { DragCache::makeKey ("u2", "personal", "", "a/b.wav"),
                               DragCache::makeKey ("u1", "shared", "", "a/b.wav"),
                               DragCache::makeKey ("u1", "personal", "p1", "a/b.wav"),
                               DragCache::makeKey ("u1/scope:personal", "", "", "a/b.wav"),
                               DragCache::makeKey ("u1", "personal/project:", "", "a/b.wav") })
        EXPECT_NE (base, other);

    EXPECT_EQ (base, DragCache::makeKey ("u1", "personal", "", "a/b.wav"));
}

//==============================================================================
TEST (DragCache, LoadsOnlyEntriesOfItsOwnNamesWhoseCopyExists)
{
    CacheFolder disk;
    DragCache cache (disk.folder);
    EXPECT_EQ (cache.getEntryCount(), 2);
    EXPECT_FALSE (cache.getPersistOnLogout());
    EXPECT_EQ (cache.getMaxCacheBytes(), DragCache::defaultMaxBytes);
    EXPECT_EQ (cache.getCachedFile ("borrowed"), juce::File());
    EXPECT_EQ (cache.getCachedFile ("escape"), juce::File());
    EXPECT_EQ (cache.getCachedFile ("Songs/abc.wav").loadFileAsString(), "a") << "a manifest of an older version is read";

    // The copy no usable entry names would never be counted nor cleared: it goes.
    EXPECT_FALSE (disk.foreign.exists());
    EXPECT_TRUE (disk.outside.existsAsFile());
    disk.bystanders->expectUntouched();
}

TEST (DragCache, ClearAllDeletesOnlyItsOwnCopiesAndWritesAnEmptyManifest)
{
    CacheFolder disk;
    DragCache cache (disk.folder);

    cache.clearAll();

    EXPECT_EQ (cache.getEntryCount(), 0);
    EXPECT_FALSE (disk.copyA.exists());
    EXPECT_FALSE (disk.copyB.exists());
    EXPECT_TRUE (disk.outside.existsAsFile());
    disk.bystanders->expectUntouched();
    ASSERT_NE (disk.manifestEntries().getDynamicObject(), nullptr);
    EXPECT_TRUE (disk.manifestEntries().getDynamicObject()->getProperties().isEmpty());
    EXPECT_TRUE (disk.folder.getChildFile ("manifest.json").loadFileAsString().contains ("\r\n"));
}

TEST (DragCache, LogoutKeepsTheCacheOnlyWhenSetToPersist)
{
    struct Case { const char* settings; bool kept; };
    for (const auto c : { Case { "maxCacheMB:500\r\npersistOnLogout:true\r\n", true },
                          Case { "persistOnLogout:TRUE\r\n", false },
                          Case { "persistOnLogout:true\npersistOnLogout:false\n", false },
                          Case { nullptr, false } })
    {
        CacheFolder disk (c.settings);
        DragCache cache (disk.folder);
        LogReader log;

        cache.onLogout();

        EXPECT_EQ (cache.getEntryCount(), c.kept ? 2 : 0) << (c.settings ? c.settings : "no settings");
        EXPECT_EQ (disk.copyA.exists(), c.kept);
        if (! c.kept)
        {
            EXPECT_TRUE (log.containsInOrder ({ "DragCache: cleared all entries",
                                                "DragCache: cleared on logout (persistAcrossLogout=false)" }));
        }
    }
}

TEST (DragCache, ALoadRemovesThePartialCopiesLeftInItsFolderAndNothingElse)
{
    EmptyCache disk;

    // The names copies under way are written to, as the cache gives them:
    // seen from the copies' stop checks.
    std::set<juce::String> partials;
    const DragCache::StopCheck watch = [&]
    {
        for (const auto& f : disk.folder.findChildFiles (juce::File::findFiles, false, "*.partial"))
            partials.insert (f.getFileName());
        return false;
    };
    disk.cache.store ("Songs/take.wav", disk.downloaded ("take.wav"), "e", 1, watch);
    disk.cache.store ("noext", disk.downloaded ("noext"), "e", 1, watch);
    ASSERT_EQ (partials.size(), 2u);
    const auto partial = *partials.begin();

    // A process that ended during its copies left them; beside them, files
    // that only look alike.
    struct Case { juce::File file; bool removed; };
    const Case cases[] = {
        { disk.folder.getChildFile (*partials.begin()), true },
        { disk.folder.getChildFile (*partials.rbegin()), true },
        { disk.folder.getChildFile ("notes.partial"), false },
        { disk.folder.getChildFile (".partial"), false },
        { disk.folder.getChildFile (partial + ".wav"), false },
        { disk.folder.getChildFile (partial.replace (".partial", "g.partial")), false },
        { disk.folder.getChildFile (partial.substring (1)), false },
        { disk.folder.getChildFile ("Sub").getChildFile (partial), false },
        { disk.temp.root.getChildFile (partial), false },
    };
    const auto twoHoursAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (2);
    for (const auto& c : cases)
        ASSERT_TRUE (c.file.getParentDirectory().createDirectory() && c.file.replaceWithText ("part")
                     && c.file.setLastModificationTime (twoHoursAgo)) << c.file.getFullPathName();

    DragCache reopened (disk.folder);

    for (const auto& c : cases)
        EXPECT_EQ (c.file.exists(), ! c.removed) << c.file.getFullPathName();
    EXPECT_EQ (reopened.getEntryCount(), 2) << "the cached copies stay";
    EXPECT_EQ (reopened.getCachedFile ("Songs/take.wav").loadFileAsString(), "x");
    EXPECT_TRUE (disk.folder.getChildFile ("manifest.json").existsAsFile());
}

TEST (DragCache, AnUnusableManifestLeavesNoCopyUncountedAndTouchesNothingElse)
{
    // Copies whose entries are lost to an emptied or hand-edited manifest
    // (one that was read) can never be handed out; kept, they would fill the
    // disk unseen (Options: "0 files", clear: "empty"). The load removes
    // them, and only them.
    for (const auto* manifest : { "[ 1, 2 ]", R"({ "entries": [ 1 ] })", "{ not json", "",
                                  R"({ "entries": { "k": { "localFile": "", "sizeBytes": 1e999 } } })" })
    {
        SCOPED_TRACE (manifest);
        TempFolder temp;
        const auto folder = temp.root.getChildFile ("cache");
        ASSERT_TRUE (folder.createDirectory());
        const auto file = folder.getChildFile ("manifest.json");
        ASSERT_TRUE (file.replaceWithText (manifest));

        const std::vector<juce::File> copies { folder.getChildFile (cacheName ("k", ".wav")),
                                               folder.getChildFile (cacheName ("other", "")) };
        for (const auto& copy : copies)
            ASSERT_TRUE (copy.replaceWithText ("audio"));
        const Bystanders bystanders (folder);

        DragCache cache (folder);

        EXPECT_EQ (cache.getEntryCount(), 0);
        for (const auto& copy : copies)
            EXPECT_FALSE (copy.exists()) << copy.getFileName();
        bystanders.expectUntouched();
        EXPECT_EQ (file.loadFileAsString(), manifest) << "a load writes nothing";
    }
}

TEST (DragCache, SettingsLinesAreReadAsWritten)
{
    struct Case { const char* text; juce::int64 maxBytes; bool persist; };
    constexpr juce::int64 before = 7;
    for (const auto c : { Case { "maxCacheMB: 250 \r\n", 250LL << 20, false },
                          Case { "maxCacheMB:0\n", before, false },
                          Case { "maxCacheMB:-5\n", before, false },
                          Case { "maxCacheMB:abc\n", before, false },
                          Case { "maxCacheMB:1000MB\rpersistOnLogout: true \r", 1000LL << 20, true },
                          Case { "maxCacheMB:99999999999999999999\n", (juce::int64) std::numeric_limits<int>::max() << 20, false },
                          Case { " maxCacheMB:5\npersistOnLogout:TRUE\n", before, false } })
    {
        auto maxBytes = before;
        auto persist = false;
        DragCache::parseSettings (c.text, maxBytes, persist);
        EXPECT_EQ (maxBytes, c.maxBytes) << c.text;
        EXPECT_EQ (persist, c.persist) << c.text;
    }
}

TEST (DragCache, SettingsAndManifestSurviveARestart)
{
    EmptyCache disk;
    disk.cache.setPersistOnLogout (true);
    disk.cache.setMaxCacheBytes (3LL << 20);
    disk.storeAt (10, "k1", 100, "one.wav");
    disk.storeAt (20, "k2", 200, "two");

    EXPECT_EQ (disk.folder.getChildFile ("settings.txt").loadFileAsString(), "maxCacheMB:3\r\npersistOnLogout:true\r\n");
    const auto entries = juce::JSON::parse (disk.folder.getChildFile ("manifest.json").loadFileAsString()).getProperty ("entries", {});
    EXPECT_EQ ((juce::int64) entries["k2"]["lastAccessTimeMs"], 20);
    EXPECT_EQ (entries["k2"]["localFile"].toString(), cacheName ("k2", ""));

    DragCache reopened (disk.folder);
    EXPECT_EQ (reopened.getMaxCacheBytes(), 3LL << 20);
    EXPECT_TRUE (reopened.getPersistOnLogout());
    EXPECT_EQ (reopened.getEntryCount(), 2);
    EXPECT_EQ (reopened.getTotalBytes(), 300);
    EXPECT_EQ (reopened.getCachedEtag ("k1"), "\"etag-k1\"");
    EXPECT_EQ (reopened.getCachedFile ("k1").getFileName(), cacheName ("k1", ".wav"));
    EXPECT_EQ (reopened.getCachedFile ("k2").loadFileAsString(), "k2");

}

TEST (DragCache, StoringAgainReplacesTheCopyAndDropsOneOfAnotherExtension)
{
    EmptyCache disk;
    const auto source = disk.downloaded ("take.wav", "v1");
    disk.cache.store ("k", source, "e1", 2);
    const auto wav = disk.cache.getCachedFile ("k");
    EXPECT_TRUE (source.existsAsFile());

    disk.cache.store ("k", disk.downloaded ("take.wav", "v2"), "e2", 2);
    EXPECT_EQ (disk.cache.getCachedFile ("k").loadFileAsString(), "v2");

    disk.cache.store ("k", disk.downloaded ("take.flac", "v3"), "e3", 2);
    EXPECT_FALSE (wav.exists());
    EXPECT_EQ (disk.cache.getCachedFile ("k").getFileExtension(), ".flac");
    EXPECT_EQ (disk.cache.getEntryCount(), 1);

    disk.cache.store ("missing", disk.downloads.getChildFile ("nothing.wav"), "e", 1);
    EXPECT_EQ (disk.cache.getEntryCount(), 1);
}

TEST (DragCache, EvictsTheLeastRecentlyUsedFirst)
{
    {
        EmptyCache disk;
        disk.cache.setMaxCacheBytes (100);
        disk.storeAt (1, "old", 40);
        disk.storeAt (2, "mid", 50);
        disk.storeAt (3, "new", 30);
        EXPECT_EQ (disk.cache.getCachedFile ("old"), juce::File());
        EXPECT_EQ (disk.cache.getTotalBytes(), 80);
    }
    {
        // A cache hit makes the oldest store the most recently used.
        EmptyCache disk;
        disk.cache.setMaxCacheBytes (100);
        disk.storeAt (1, "old", 40);
        disk.storeAt (2, "mid", 50);
        disk.now = 3;
        EXPECT_TRUE (disk.cache.getCachedFile ("old").existsAsFile());
        disk.storeAt (4, "new", 30);
        EXPECT_EQ (disk.cache.getCachedFile ("mid"), juce::File());
        EXPECT_TRUE (disk.cache.getCachedFile ("old").existsAsFile());
    }
    {
        // One copy larger than the limit goes at once, with everything older.
        EmptyCache disk;
        disk.cache.setMaxCacheBytes (100);
        disk.storeAt (1, "a", 10);
        disk.storeAt (2, "huge", 101);
        EXPECT_EQ (disk.cache.getEntryCount(), 0);
        EXPECT_EQ (disk.folder.getNumberOfChildFiles (juce::File::findFiles, "*.wav"), 0);
    }
    {
        // A total equal to the limit stays; a lower limit evicts at once.
        EmptyCache disk;
        disk.cache.setMaxCacheBytes (100);
        disk.storeAt (1, "a", 40);
        disk.storeAt (2, "b", 60);
        EXPECT_EQ (disk.cache.getEntryCount(), 2);
        disk.cache.setMaxCacheBytes (60);
        EXPECT_EQ (disk.cache.getEntryCount(), 1);
        EXPECT_TRUE (disk.cache.getCachedFile ("b").existsAsFile());
    }
}

TEST (DragCache, ACopyDeletedFromOutsideIsDroppedOnItsNextUse)
{
    EmptyCache disk;
    disk.storeAt (1, "k", 5);
    ASSERT_TRUE (disk.cache.getCachedFile ("k").deleteFile());

    EXPECT_EQ (disk.cache.getCachedEtag ("k"), "\"etag-k\"");
    EXPECT_EQ (disk.cache.getCachedFile ("k"), juce::File());
    EXPECT_EQ (disk.cache.getEntryCount(), 0);
    EXPECT_EQ (disk.cache.getCachedEtag ("k"), "");
}

TEST (DragCache, InvalidateDeletesTheCopy)
{
    EmptyCache disk;
    disk.storeAt (1, "k", 5);
    const auto copy = disk.cache.getCachedFile ("k");
    LogReader log;

    disk.cache.invalidate ("k");
    disk.cache.invalidate ("unknown");

    EXPECT_FALSE (copy.exists());
    EXPECT_EQ (disk.cache.getEntryCount(), 0);
    EXPECT_EQ (log.count ("DragCache: invalidated "), 1);
}

TEST (DragCache, AHitWritesNoFileAndTheFlushKeepsItsAccessTime)
{
    EmptyCache disk;
    disk.storeAt (10, "k", 100);
    const auto manifest = disk.folder.getChildFile ("manifest.json");
    const auto accessTime = [&] { return (juce::int64) juce::JSON::parse (manifest.loadFileAsString())["entries"]["k"]["lastAccessTimeMs"]; };
    ASSERT_EQ (accessTime(), 10);

    disk.now = 50;
    ASSERT_TRUE (disk.cache.getCachedFile ("k").existsAsFile());
    EXPECT_EQ (accessTime(), 10) << "the hit itself leaves manifest.json alone";

    disk.cache.flushManifest();
    EXPECT_EQ (accessTime(), 50);

    // Nothing new: a flush writes nothing.
    ASSERT_TRUE (manifest.deleteFile());
    disk.cache.flushManifest();
    EXPECT_FALSE (manifest.exists());

    // The access time also survives a reopen after any other write.
    disk.now = 70;
    ASSERT_TRUE (disk.cache.getCachedFile ("k").existsAsFile());
    disk.storeAt (80, "other", 1);
    EXPECT_EQ (accessTime(), 70);
}

TEST (DragCache, ACancelledWorkersCallsWriteNothingIntoADeletedFolder)
{
    // An account deletion removed the folder after the worker was cancelled.
    EmptyCache disk;
    disk.storeAt (1, "k", 5);
    disk.now = 9;
    ASSERT_TRUE (disk.cache.getCachedFile ("k").existsAsFile());   // an access time waits to be written
    const DragCache::StopCheck stopped = [] { return true; };
    ASSERT_TRUE (disk.folder.deleteRecursively());

    const std::function<void()> calls[] = {
        [&] { disk.cache.store ("new", disk.downloaded ("new.wav"), "e", 1, stopped); },
        [&] { EXPECT_EQ (disk.cache.getCachedFile ("k", stopped), juce::File()); },
        [&] { disk.cache.invalidate ("k", stopped); },
        [&] { disk.cache.flushManifest (stopped); },
    };
    for (const auto& call : calls)
    {
        call();
        EXPECT_FALSE (disk.folder.exists());
    }
    EXPECT_EQ (disk.cache.getCachedEtag ("k"), "\"etag-k\"") << "nothing was forgotten either";
    EXPECT_EQ (disk.cache.getCachedEtag ("new"), "");
}

TEST (DragCache, TheMessageThreadsCallsNeverWaitForACopyUnderWayAndAClearStopsIt)
{
    // A drag worker stores a large file while logout, a clear, an eviction or
    // the Options page use the cache. The copy is held once its first blocks
    // are on disk (the worker's stop check waits there) until the call has
    // returned: a call that waited for the copy would wait out the hold.
    constexpr int holdMs = 10000;
    struct Case { const char* call; std::function<void (DragCache&)> run; bool copyKept; bool workerStops; };
    const Case cases[] = {
        { "onLogout",                   [] (DragCache& c) { c.onLogout(); },      false, false },
        { "clearAll",                   [] (DragCache& c) { c.clearAll(); },      false, false },
        { "evictIfNeeded",              [] (DragCache& c) { c.evictIfNeeded(); }, true,  false },
        { "the Options page's figures", [] (DragCache& c) { c.getEntryCount(); c.getTotalBytes(); c.getMaxCacheBytes(); },
                                                                                  true,  false },
        { "none: the worker is stopped (cancel, module exit)", [] (DragCache&) {}, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.call);
        EmptyCache disk;
        disk.storeAt (1, "older", 1, "older.wav");
        const auto olderCopy = disk.cache.getCachedFile ("older").getFileName();

        const auto big = disk.downloads.getChildFile ("big.wav");
        {
            juce::FileOutputStream out (big);
            const std::vector<char> block (1 << 20, 'b');
            for (int i = 0; i < 16; ++i)
                ASSERT_TRUE (out.write (block.data(), block.size()));
        }

        // Any file besides the manifest and the older copy holding bytes: the copy under way.
        const auto copyUnderWay = [&]
        {
            for (const auto& f : disk.folder.findChildFiles (juce::File::findFiles, false, "*"))
                if (f.getFileName() != "manifest.json" && f.getFileName() != olderCopy && f.getSize() > 0)
                    return true;
            return false;
        };

        juce::WaitableEvent copying, release;
        std::atomic<bool> released { false }, held { false };
        std::atomic<int> askedAfterRelease { 0 };
        const DragCache::StopCheck stopped = [&]
        {
            if (released)
                ++askedAfterRelease;
            else if (! held && copyUnderWay())
            {
                held = true;
                copying.signal();
                release.wait (holdMs);
            }
            return c.workerStops && released.load();
        };

        std::thread worker ([&] { disk.cache.store ("big", big, "\"e\"", big.getSize(), stopped); });
        if (! copying.wait (holdMs))
        {
            worker.join();
            FAIL() << "the copy never got under way";
        }

        const auto start = std::chrono::steady_clock::now();
        c.run (disk.cache);
        const auto took = std::chrono::steady_clock::now() - start;

        released = true;
        release.signal();
        worker.join();

        EXPECT_LT (took, std::chrono::milliseconds (holdMs / 5)) << "the call waited for the copy";
        if (! c.copyKept)
        {
            EXPECT_LE (askedAfterRelease.load(), 2) << "the copy went on after it was called off";
        }

        // What the folder holds is exactly what the entries name: no part of a copy stays.
        std::set<juce::String> expected { "manifest.json" };
        for (const auto* key : { "older", "big" })
            if (const auto copy = disk.cache.getCachedFile (key); copy.existsAsFile())
                expected.insert (copy.getFileName());
        std::set<juce::String> found;
        for (const auto& f : disk.folder.findChildFiles (juce::File::findFiles, false, "*"))
            found.insert (f.getFileName());
        EXPECT_EQ (found, expected);

        EXPECT_EQ (disk.cache.getCachedFile ("big").getSize(), c.copyKept ? big.getSize() : 0);
        const auto manifestEntries = juce::JSON::parse (disk.folder.getChildFile ("manifest.json").loadFileAsString())["entries"];
        EXPECT_EQ (manifestEntries.hasProperty ("big"), c.copyKept);

        // The cache goes on working.
        disk.storeAt (5, "after", 5, "after.wav");
        EXPECT_EQ (disk.cache.getCachedFile ("after").loadFileAsString(), "after");
    }
}

//==============================================================================
namespace
{
/** Writes text into file in place: the same file, from its start, as a host
    trimming or normalising a dropped file does, some time after the cache
    wrote it (file times may be coarser than the test is quick). */
void editInPlace (const juce::File& file, const juce::String& text)
{
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
        out.setPosition (0);
        ASSERT_TRUE (out.truncate().wasOk());
        ASSERT_TRUE (out.writeText (text, false, false, nullptr));
    }
    ASSERT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (2)));
}

/** A copy the cache cannot delete, as a host holding a hand-over of it open
    makes it on Windows: here a folder in its place that is not empty. */
void holdOpen (const juce::File& copy)
{
    ASSERT_TRUE (copy.deleteFile());
    ASSERT_TRUE (copy.getChildFile ("held").create().wasOk());
}

void letGo (const juce::File& copy)
{
    ASSERT_TRUE (copy.getChildFile ("held").deleteFile());
}

/** How many files in folder are named as the cache names its copies. */
int copiesIn (const juce::File& folder)
{
    int count = 0;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
        count += dragdrop::cachenames::isCopyName (f.getFileName().toStdString()) ? 1 : 0;
    return count;
}

juce::var manifestOf (const juce::File& folder)
{
    return juce::JSON::parse (folder.getChildFile ("manifest.json").loadFileAsString())["entries"];
}
} // namespace

TEST (DragCache, AHitIsACopyStillAsTheCacheLeftIt)
{
    // A hit hands the host a hard link to the copy: a host that edits that
    // file in place writes into the cache's copy, which must not be handed
    // out again.
    for (const auto* edit : { "trimmed", "NORMALISED" })
    {
        SCOPED_TRACE (edit);
        EmptyCache disk;
        disk.cache.store ("k", disk.downloaded ("take.wav", "normalised"), "e", 10);
        const auto copy = disk.cache.getCachedFile ("k");
        ASSERT_EQ (copy.loadFileAsString(), "normalised");

        editInPlace (copy, edit);
        LogReader log;

        EXPECT_EQ (disk.cache.getCachedFile ("k"), juce::File());
        EXPECT_FALSE (copy.exists()) << "the edited copy goes";
        EXPECT_EQ (disk.cache.getEntryCount(), 0);
        EXPECT_TRUE (log.contains ("DragCache: the copy of k changed since it was stored, dropping it"));

        // Stored again, it is a hit again.
        disk.cache.store ("k", disk.downloaded ("take.wav", "normalised"), "e", 10);
        EXPECT_EQ (disk.cache.getCachedFile ("k").loadFileAsString(), "normalised");
    }
    {
        // A manifest of a version that recorded no stamps: the copy as the
        // load finds it is the one the cache knows, in this process and the next.
        CacheFolder disk;
        {
            DragCache cache (disk.folder);
        }
        editInPlace (disk.copyA, "edited");
        DragCache reopened (disk.folder);
        EXPECT_EQ (reopened.getCachedFile ("Songs/abc.wav"), juce::File());
        EXPECT_EQ (reopened.getCachedFile ("noext").loadFileAsString(), "b");
    }
}

TEST (DragCache, AHitSetsTheTimeOfAnOldCopyAndEveryProcessKnowsItForTheCaches)
{
    // A copy last written a day ago: its hand-over (a hard link, sharing its
    // time) must not look a day old to the drag folder's clean-up, so the hit
    // sets the copy's time, which is no edit, for this process or another.
    CacheFolder disk;
    const auto dayAgo = juce::Time::getCurrentTime() - juce::RelativeTime::days (1);
    ASSERT_TRUE (disk.copyA.setLastModificationTime (dayAgo));
    DragCache first (disk.folder);
    DragCache second (disk.folder);
    const auto hitStart = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (2);   // file times may be coarse

    EXPECT_EQ (first.getCachedFile ("Songs/abc.wav"), disk.copyA);
    EXPECT_GE (disk.copyA.getLastModificationTime(), hitStart);

    EXPECT_EQ (second.getCachedFile ("Songs/abc.wav"), disk.copyA) << "without the first process's flush";
    EXPECT_EQ (first.getCachedFile ("Songs/abc.wav"), disk.copyA);
    EXPECT_EQ (DragCache (disk.folder).getCachedFile ("Songs/abc.wav"), disk.copyA);
    EXPECT_EQ (disk.copyA.loadFileAsString(), "a");
}

TEST (DragCache, TwoProcessesKeepEachOthersChanges)
{
    // Two host processes, each with its cache over the one folder, both
    // loaded before either changed anything; a third reads what they left.
    struct Case
    {
        const char* what;
        std::function<void (EmptyCache&, DragCache& other)> act;
        std::set<std::string> expected;
    };
    const Case cases[] = {
        { "each stores a key",
          [] (EmptyCache& a, DragCache& b) { a.storeAt (5, "a", 1); b.store ("b", a.downloaded ("b.wav"), "e", 1); },
          { "old", "a", "b" } },
        { "one invalidates while the other stores",
          [] (EmptyCache& a, DragCache& b) { a.storeAt (5, "a", 1); b.invalidate ("old"); },
          { "a" } },
        { "one's hit is flushed after the other stored",
          [] (EmptyCache& a, DragCache& b) { a.now = 7; ASSERT_TRUE (a.cache.getCachedFile ("old").existsAsFile());
                                             b.store ("b", a.downloaded ("b.wav"), "e", 1); a.cache.flushManifest(); },
          { "old", "b" } },
        { "one clears, then the other stores",
          [] (EmptyCache& a, DragCache& b) { a.cache.clearAll(); b.store ("b", a.downloaded ("b.wav"), "e", 1); },
          { "b" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EmptyCache a;
        a.storeAt (1, "old", 1);
        DragCache b (a.folder);

        c.act (a, b);

        DragCache third (a.folder);
        std::set<std::string> found;
        for (const auto& key : { "old", "a", "b" })
            if (third.getCachedFile (key).existsAsFile())
                found.insert (key);
        EXPECT_EQ (found, c.expected);
        EXPECT_EQ (third.getEntryCount(), static_cast<int> (c.expected.size()));

        EXPECT_EQ (copiesIn (a.folder), static_cast<int> (c.expected.size())) << "no copy left uncounted";
    }
    {
        // The hit's access time reached the file with the other's entry.
        EmptyCache a;
        a.storeAt (1, "old", 1);
        DragCache b (a.folder);
        a.now = 7;
        ASSERT_TRUE (a.cache.getCachedFile ("old").existsAsFile());
        b.store ("b", a.downloaded ("b.wav"), "e", 1);
        a.cache.flushManifest();
        EXPECT_EQ ((juce::int64) manifestOf (a.folder)["old"]["lastAccessTimeMs"], 7);
    }
    {
        // settings.txt: each process's change lands onto the other's.
        EmptyCache a;
        DragCache b (a.folder);
        a.cache.setPersistOnLogout (true);
        b.setMaxCacheBytes (3LL << 20);
        EXPECT_EQ (a.folder.getChildFile ("settings.txt").loadFileAsString(), "maxCacheMB:3\r\npersistOnLogout:true\r\n");
        EXPECT_TRUE (b.getPersistOnLogout()) << "the other's change is taken up";
    }
}

TEST (DragCache, TwoProcessesStoringAtOnceLoseNoEntry)
{
    // Two host processes' drag workers store at the same moments: each
    // change reads manifest.json, applies its own and writes it under the
    // lock both take, so no write drops an entry the other just wrote.
    constexpr int perProcess = 25;
    EmptyCache a;
    DragCache b (a.folder);
    std::vector<juce::File> sources;
    for (int i = 0; i < 2 * perProcess; ++i)
        sources.push_back (a.downloaded ("s" + juce::String (i) + ".wav"));

    const auto storeEvery = [&] (DragCache& cache, int first)
    {
        for (int i = first; i < 2 * perProcess; i += 2)
            cache.store ("k" + std::to_string (i), sources[(size_t) i], "e", 1);
    };
    std::thread other ([&] { storeEvery (b, 1); });
    storeEvery (a.cache, 0);
    other.join();

    DragCache third (a.folder);
    EXPECT_EQ (third.getEntryCount(), 2 * perProcess);
    EXPECT_EQ (manifestOf (a.folder).getDynamicObject()->getProperties().size(), 2 * perProcess);
    EXPECT_EQ (copiesIn (a.folder), 2 * perProcess) << "no copy left uncounted";
}

TEST (DragCache, ACopyThatCouldNotBeDeletedKeepsItsEntryUntilAClearDeletesIt)
{
    struct Case { const char* what; std::function<void (DragCache&)> remove; };
    const Case cases[] = {
        { "invalidate", [] (DragCache& c) { c.invalidate (DragCache::makeKey ("u1", "personal", "", "a.wav")); } },
        { "clearAll",   [] (DragCache& c) { c.clearAll(); } },
        { "clearUser",  [] (DragCache& c) { c.clearUser ("u1"); } },
        { "clearAll without manifest.json's lock, then a flush with it",
          [] (DragCache& c)
          {
              {
                  const auto held = holdManifestLock (c.getFolder());
                  c.clearAll();
              }
              c.flushManifest();
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EmptyCache disk;
        const auto key = DragCache::makeKey ("u1", "personal", "", "a.wav");
        disk.cache.store (key, disk.downloaded ("a.wav", "audio"), "e", 5);
        const auto copy = disk.cache.getCachedFile (key);
        holdOpen (copy);

        c.remove (disk.cache);

        EXPECT_EQ (disk.cache.getEntryCount(), 1) << "the copy is still on the disk: it is counted";
        EXPECT_EQ (disk.cache.getTotalBytes(), 5);
        EXPECT_EQ (disk.cache.getCachedFile (key), juce::File()) << "and never handed out";
        EXPECT_TRUE (manifestOf (disk.folder).hasProperty (juce::String (key))) << "other processes know it too";

        letGo (copy);
        disk.cache.clearAll();
        EXPECT_FALSE (copy.exists());
        EXPECT_EQ (disk.cache.getEntryCount(), 0);
        EXPECT_FALSE (manifestOf (disk.folder).hasProperty (juce::String (key)));
    }
}

TEST (DragCache, ClearingOneUserLeavesTheOthersEntries)
{
    EmptyCache disk;
    const std::string keys[] = { DragCache::makeKey ("u1", "personal", "", "a.wav"),
                                 DragCache::makeKey ("u1", "project", "p1", "b.wav"),
                                 DragCache::makeKey ("u10", "personal", "", "a.wav"),
                                 DragCache::makeKey ("u1/scope:personal", "", "", "a.wav"),
                                 DragCache::makeKey ("u1/x", "personal", "", "a.wav"),
                                 DragCache::makeKey ("u2", "personal", "", "u1.wav") };
    for (const auto& key : keys)
        disk.storeAt (1, key, 1);
    std::vector<juce::File> copies;
    for (const auto& key : keys)
        copies.push_back (disk.cache.getCachedFile (key));
    LogReader log;

    disk.cache.clearUser ("u1");

    EXPECT_EQ (disk.cache.getEntryCount(), 4);
    DragCache reopened (disk.folder);
    for (size_t i = 0; i < std::size (keys); ++i)
    {
        const bool cleared = i < 2;
        EXPECT_EQ (copies[i].existsAsFile(), ! cleared) << keys[i];
        EXPECT_EQ (disk.cache.getCachedFile (keys[i]), cleared ? juce::File() : copies[i]) << keys[i];
        EXPECT_EQ (reopened.getCachedFile (keys[i]).existsAsFile(), ! cleared) << keys[i];
    }
    EXPECT_EQ (reopened.getEntryCount(), 4) << "the manifest was written";
    EXPECT_TRUE (log.contains ("DragCache: cleared the entries of one user"));
}

TEST (DragCache, AWriteThatFailsLeavesTheOldFilesAndTheCacheGoesOn)
{
    EmptyCache disk;
    disk.cache.setPersistOnLogout (true);
    disk.cache.setMaxCacheBytes (3LL << 20);
    disk.storeAt (1, "kept", 1);
    const auto settings = disk.folder.getChildFile ("settings.txt");
    const auto manifest = disk.folder.getChildFile ("manifest.json");
    const auto settingsBefore = settings.loadFileAsString();
    const auto manifestBefore = manifest.loadFileAsString();
    ASSERT_TRUE (manifestBefore.contains ("kept"));

    {
        // A full disk: every write fails.
        const wholefile::ScopedDiskFaultForTests full (wholefile::ScopedDiskFaultForTests::Fault::noSpace);
        LogReader log;

        EXPECT_FALSE (disk.cache.setPersistOnLogout (false));
        EXPECT_FALSE (disk.cache.setMaxCacheBytes (5LL << 20));
        {
            // What another process reads meanwhile is the old file, whole.
            DragCache other (disk.folder);
            EXPECT_TRUE (other.getPersistOnLogout());
            EXPECT_EQ (other.getMaxCacheBytes(), 3LL << 20);
        }
        disk.storeAt (2, "new", 1);
        disk.cache.invalidate ("kept");

        EXPECT_EQ (settings.loadFileAsString(), settingsBefore);
        EXPECT_EQ (manifest.loadFileAsString(), manifestBefore);
        EXPECT_GE (log.count ("DragCache: could not write settings.txt"), 2);
        EXPECT_GE (log.count ("DragCache: could not write manifest.json"), 2);

        // This process goes on with what it did; its settings are the
        // file's, as every other process's are: the changes not saved were
        // answered as such.
        EXPECT_TRUE (disk.cache.getPersistOnLogout());
        EXPECT_EQ (disk.cache.getMaxCacheBytes(), 3LL << 20);
        EXPECT_EQ (disk.cache.getEntryCount(), 1);
        EXPECT_TRUE (disk.cache.getCachedFile ("new").existsAsFile());
    }

    // The next write that succeeds brings the changes that waited.
    disk.storeAt (3, "later", 1);
    DragCache reopened (disk.folder);
    EXPECT_EQ (reopened.getCachedFile ("kept"), juce::File());
    EXPECT_TRUE (reopened.getCachedFile ("new").existsAsFile());
    EXPECT_TRUE (reopened.getCachedFile ("later").existsAsFile());
}

//==============================================================================
namespace
{
/** A folder in place of file: there, but no file can be read from it (as a
    file another program holds without sharing is on Windows). */
void makeUnreadable (const juce::File& file)
{
    ASSERT_TRUE (file.deleteRecursively());
    ASSERT_TRUE (file.getChildFile ("inside").createDirectory().wasOk());
}

/** The keys manifest.json names. */
std::set<std::string> keysIn (const juce::File& folder)
{
    std::set<std::string> keys;
    const auto entries = manifestOf (folder);
    if (auto* object = entries.getDynamicObject())
        for (const auto& member : object->getProperties())
            keys.insert (member.name.toString().toStdString());
    return keys;
}
} // namespace

TEST (DragCache, AManifestThatCouldNotBeReadRemovesNothingAndIsReadAgainAtTheNextChange)
{
    // A backup tool held manifest.json while the host started: the copies it
    // names are unknown to this process, not unnamed.
    struct Case
    {
        const char* change;
        std::function<void (DragCache&, EmptyCache&)> make;
        std::set<std::string> keysAfter;
        bool namedCopyStays;
    };
    const Case cases[] = {
        { "a store",          [] (DragCache& c, EmptyCache& d) { c.store ("new", d.downloaded ("new.wav"), "e", 1); },
                              { "named", "new" }, true },
        { "a hit",            [] (DragCache& c, EmptyCache&) { EXPECT_TRUE (c.getCachedFile ("named").existsAsFile()); c.flushManifest(); },
                              { "named" }, true },
        { "the Options page", [] (DragCache& c, EmptyCache&) { EXPECT_EQ (c.getEntryCount(), 1); EXPECT_EQ (c.getTotalBytes(), 5); },
                              { "named" }, true },
        { "a clear",          [] (DragCache& c, EmptyCache&) { c.clearAll(); },
                              {}, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.change);
        EmptyCache disk;
        disk.storeAt (1, "named", 5);
        const auto named = disk.cache.getCachedFile ("named");
        const auto manifest = disk.folder.getChildFile ("manifest.json");
        const auto written = manifest.loadFileAsString();
        const auto unnamed = disk.folder.getChildFile (cacheName ("unnamed", ".wav"));
        ASSERT_TRUE (unnamed.replaceWithText ("stray"));
        makeUnreadable (manifest);
        LogReader log;

        DragCache reopened (disk.folder);

        EXPECT_TRUE (named.existsAsFile()) << "the copy it names stays";
        EXPECT_TRUE (unnamed.existsAsFile()) << "it names nothing, so it decides nothing";
        EXPECT_TRUE (log.contains ("DragCache: manifest.json could not be read"));

        // Readable again: the next change reads it.
        ASSERT_TRUE (manifest.deleteRecursively() && manifest.replaceWithText (written));
        c.make (reopened, disk);

        EXPECT_EQ (keysIn (disk.folder), c.keysAfter);
        EXPECT_EQ (named.existsAsFile(), c.namedCopyStays);
        EXPECT_EQ (reopened.getCachedFile ("named").existsAsFile(), c.namedCopyStays);
    }
}

TEST (DragCache, ALoadRemovesOnlyPartialCopiesLeftAnHourAgoAndOnlyUnderTheManifestsLock)
{
    // Another process may be writing a copy right now, in a partial file it
    // writes to all the time; one not written to for an hour was left by a
    // process that ended. A load whose manifest another process holds
    // removes nothing.
    struct Case { const char* what; int minutesAgo; bool manifestHeld; bool removed; };
    const Case cases[] = {
        { "written just now",             0,    false, false },
        { "written 59 minutes ago",       59,   false, false },
        { "written 61 minutes ago",       61,   false, true },
        { "written a day ago",            1440, false, true },
        { "a day ago, the manifest held", 1440, true,  false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder temp;
        const auto folder = temp.root.getChildFile ("cache");
        ASSERT_TRUE (folder.createDirectory());
        const auto partial = folder.getChildFile (dragdrop::cachenames::partialCopyName (cacheName ("k", ".wav").toStdString(),
                                                                                         juce::Uuid().toString().toStdString()));
        ASSERT_TRUE (partial.replaceWithText ("part")
                     && partial.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (c.minutesAgo)));

        std::unique_ptr<platform::CrossProcessLock> held;
        if (c.manifestHeld)
        {
            held = platform::CrossProcessLock::acquire (wholefile::lockNameFor (folder.getChildFile ("manifest.json")),
                                                        std::chrono::seconds (1));
            ASSERT_NE (held, nullptr);
        }

        DragCache cache (folder);

        EXPECT_EQ (partial.exists(), ! c.removed);
    }
}

TEST (DragCache, EveryUseOfASettingTakesItAsTheFileHoldsItNow)
{
    // Host B opened its cache; then host A saved settings.txt. What B's next
    // editor shows, evicts by and logs out by is what the file holds then.
    constexpr juce::int64 mb = 1 << 20;
    enum class After { written, gone, unreadable };
    struct Case { const char* what; const char* before; After after; const char* text; juce::int64 limit; bool persist; int leftAfterEviction; };
    const Case cases[] = {
        { "A keeps the cache after logout", nullptr,
          After::written, "maxCacheMB:500\r\npersistOnLogout:true\r\n", 500 * mb, true, 2 },
        { "A no longer keeps it", "maxCacheMB:500\r\npersistOnLogout:true\r\n",
          After::written, "maxCacheMB:500\r\npersistOnLogout:false\r\n", 500 * mb, false, 2 },
        { "A lowers the limit", "maxCacheMB:500\r\npersistOnLogout:true\r\n",
          After::written, "maxCacheMB:1\r\npersistOnLogout:true\r\n", 1 * mb, true, 1 },
        { "the file is gone", "maxCacheMB:2\r\npersistOnLogout:true\r\n",
          After::gone, nullptr, DragCache::defaultMaxBytes, false, 2 },
        { "the file cannot be read: what B had stands", "maxCacheMB:2\r\npersistOnLogout:true\r\n",
          After::unreadable, nullptr, 2 * mb, true, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder temp;
        const auto folder = temp.root.getChildFile ("cache");
        const auto settings = folder.getChildFile ("settings.txt");
        ASSERT_TRUE (folder.createDirectory());
        if (c.before != nullptr)
        {
            ASSERT_TRUE (settings.replaceWithText (c.before));
        }
        juce::int64 now = 1;
        DragCache b (folder, [&now] { return now++; });
        // Each use below asks a cache of its own, asked nothing since the
        // change: none reads the file for another.
        DragCache limitB (folder), persistB (folder), logoutB (folder);
        const auto downloaded = temp.root.getChildFile ("take.wav");
        ASSERT_TRUE (downloaded.replaceWithText ("take"));
        b.store ("older", downloaded, "e", 600 * 1024);
        b.store ("newer", downloaded, "e", 600 * 1024);
        ASSERT_EQ (b.getEntryCount(), 2);

        switch (c.after)
        {
            case After::written:    ASSERT_TRUE (settings.replaceWithText (c.text)); break;
            case After::gone:       ASSERT_TRUE (settings.deleteFile()); break;
            case After::unreadable: makeUnreadable (settings); break;
        }

        // B's next editor: its Files page, its Options page, then a logout.
        b.evictIfNeeded();
        EXPECT_EQ (b.getEntryCount(), c.leftAfterEviction);
        EXPECT_EQ (limitB.getMaxCacheBytes(), c.limit);
        EXPECT_EQ (persistB.getPersistOnLogout(), c.persist);
        logoutB.onLogout();
        EXPECT_EQ (b.getEntryCount(), c.persist ? c.leftAfterEviction : 0);
    }
}

TEST (DragCache, TheFiguresAndTheClearAreThoseOfTheManifestAsItIsNow)
{
    // Host B's Options page while host A stores and clears.
    struct Case { const char* what; std::function<void (EmptyCache& a, DragCache& b)> meanwhile; int count; juce::int64 total; };
    const Case cases[] = {
        { "A stored two copies", [] (EmptyCache& a, DragCache&) { a.storeAt (2, "a1", 10); a.storeAt (3, "a2", 20); }, 3, 31 },
        { "A cleared B's copy", [] (EmptyCache& a, DragCache&) { a.cache.clearAll(); }, 0, 0 },
        { "B's own store, A's eviction", [] (EmptyCache& a, DragCache& b)
          {
              b.store ("b", a.downloaded ("b.wav"), "e", 40);
              a.cache.setMaxCacheBytes (40);   // evicts the oldest, "old"
          }, 1, 40 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EmptyCache a;
        a.storeAt (1, "old", 1);
        DragCache b (a.folder), alsoB (a.folder);   // each figure read by a cache of its own: neither reads for the other
        ASSERT_EQ (b.getEntryCount(), 1);

        c.meanwhile (a, b);

        EXPECT_EQ (b.getEntryCount(), c.count);
        EXPECT_EQ (alsoB.getTotalBytes(), c.total);

        b.clearAll();
        EXPECT_EQ (copiesIn (a.folder), 0) << "every process's copies are cleared";
        EXPECT_EQ (DragCache (a.folder).getEntryCount(), 0);
    }
}

TEST (DragCache, AStoreEvictsByTheLimitTheSettingsFileHoldsNow)
{
    // Hosts A and B both opened the cache; then A's Options page changed the
    // limit. B has not shown its Options since: its drag-out's store evicts
    // every process's copies by what the file holds, not by what B last read.
    constexpr juce::int64 mb = 1 << 20;
    struct Case { const char* what; const char* before; juce::int64 limitSetByA; std::set<std::string> left; };
    const Case cases[] = {
        { "A raised the limit",  "maxCacheMB:1\r\npersistOnLogout:false\r\n", 3 * mb, { "a", "b" } },
        { "A lowered the limit", "maxCacheMB:3\r\npersistOnLogout:false\r\n", 1 * mb, { "b" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EmptyCache a;
        ASSERT_TRUE (a.folder.createDirectory() && a.folder.getChildFile ("settings.txt").replaceWithText (c.before));
        DragCache b (a.folder);

        a.cache.setMaxCacheBytes (c.limitSetByA);
        a.storeAt (1, "a", 600 * 1024);
        b.store ("b", a.downloaded ("b.wav"), "e", 600 * 1024);   // B's access time is later: A's copy is the older

        EXPECT_EQ (keysIn (a.folder), c.left);
        EXPECT_EQ (copiesIn (a.folder), static_cast<int> (c.left.size()));
    }
}

namespace
{
/** The cache files' names and contents: what a change that deletes
    nothing and writes nothing leaves as it was. */
std::map<juce::String, juce::String> filesIn (const juce::File& folder)
{
    std::map<juce::String, juce::String> files;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
        files[f.getFileName()] = f.loadFileAsString();
    return files;
}
} // namespace

TEST (DragCache, AChangeWithoutTheManifestsLockDeletesNothingUntilTheLockIsHad)
{
    // Host B changes the cache while another host holds manifest.json's lock
    // beyond B's wait. B's view may be stale (A may have stored a key again
    // since B last read the file): B deletes no copy then, and once it has
    // the lock it deletes what its change still covers in the file as it is.
    constexpr juce::int64 size = 600 * 1024;
    const auto u1 = DragCache::makeKey ("u1", "personal", "", "a.wav");
    const auto u2 = DragCache::makeKey ("u2", "personal", "", "b.wav");
    const auto evict = [] (DragCache& b)
    {
        ASSERT_TRUE (b.getFolder().getChildFile ("settings.txt").replaceWithText ("maxCacheMB:1\r\npersistOnLogout:false\r\n"));
        b.evictIfNeeded();
    };
    struct Case { const char* what; std::function<void (DragCache&)> change; bool aStoresU1Again; std::set<std::string> left; };
    const Case cases[] = {
        { "clearAll",                         [] (DragCache& b) { b.clearAll(); },             false, {} },
        { "clearUser",                        [] (DragCache& b) { b.clearUser ("u1"); },       false, { u2 } },
        { "invalidate",                       [&] (DragCache& b) { b.invalidate (u1); },       false, { u2 } },
        { "evict, the oldest goes",           evict,                                           false, { u2 } },
        { "clearAll, A stored u1 again",      [] (DragCache& b) { b.clearAll(); },             true,  { u1 } },
        { "invalidate, A stored u1 again",    [&] (DragCache& b) { b.invalidate (u1); },       true,  { u1, u2 } },
        { "evict, A's u1 is now the newest",  evict,                                           true,  { u1 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EmptyCache a;
        a.storeAt (1, u1, size, "a.wav");
        a.storeAt (2, u2, size, "b.wav");
        DragCache b (a.folder);
        if (c.aStoresU1Again)
        {
            a.now = 3;
            a.cache.store (u1, a.downloaded ("a.wav", "a new take"), "\"etag-new\"", size);
        }
        const auto before = filesIn (a.folder);
        {
            const auto held = holdManifestLock (a.folder);

            c.change (b);

            auto after = filesIn (a.folder);
            after.erase ("settings.txt");
            auto expected = before;
            expected.erase ("settings.txt");
            EXPECT_EQ (after, expected) << "nothing deleted, nothing written";
        }

        b.flushManifest();   // the lock is had

        EXPECT_EQ (keysIn (a.folder), c.left);
        EXPECT_EQ (copiesIn (a.folder), static_cast<int> (c.left.size())) << "each left key's copy, and no other";
        if (c.aStoresU1Again && c.left.count (u1) != 0)
        {
            EXPECT_EQ (DragCache (a.folder).getCachedFile (u1).loadFileAsString(), "a new take");
        }
    }
}

TEST (DragCache, ALookUpWithoutTheManifestsLockDropsNoCopyAndReadsItsStampAgainUnderIt)
{
    // Host B looks up a copy whose stamp is not the one B knows, while
    // another host holds manifest.json's lock: host A may have set the
    // copy's time (and recorded it), or a host may have edited it. B hands
    // it out only once it knows which, and drops it only then.
    struct Case { const char* what; std::function<void (DragCache& a, const juce::File& copy)> meanwhile; bool edited; };
    const Case cases[] = {
        { "A's hit set its time", [] (DragCache& a, const juce::File& copy) { ASSERT_EQ (a.getCachedFile ("Songs/abc.wav"), copy); }, false },
        { "a host edited it",     [] (DragCache&, const juce::File& copy) { editInPlace (copy, "edited"); },                           true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CacheFolder disk;
        ASSERT_TRUE (disk.copyA.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::days (1)));
        DragCache a (disk.folder);
        DragCache b (disk.folder);
        c.meanwhile (a, disk.copyA);
        const auto content = disk.copyA.loadFileAsString();
        LogReader log;

        {
            const auto held = holdManifestLock (disk.folder);
            EXPECT_EQ (b.getCachedFile ("Songs/abc.wav").getFullPathName(), juce::String()) << "no hit while B cannot tell";
        }
        EXPECT_EQ (disk.copyA.loadFileAsString(), content) << "the copy stays while B cannot tell";
        EXPECT_FALSE (log.contains ("changed since it was stored"));

        const auto found = b.getCachedFile ("Songs/abc.wav");   // the lock is had

        EXPECT_EQ (found.getFullPathName(), c.edited ? juce::String() : disk.copyA.getFullPathName());
        EXPECT_EQ (disk.copyA.existsAsFile(), ! c.edited);
        EXPECT_EQ (log.contains ("DragCache: the copy of Songs/abc.wav changed since it was stored, dropping it"), c.edited);
    }
}
