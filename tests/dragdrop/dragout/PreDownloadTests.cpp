#include "../../storage/StandinClient.h"

#include "DragCache.h"
#include "DragOutService.h"
#include "TempDragCleanup.h"
#include "WrongSignature.h"

#include <BlobContainerClient.h>
#include <LogReader.h>
#include <LoopbackHttpServer.h>
#include <MessagePump.h>
#include <ModuleThreads.h>
#include <TempFolder.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <juce_events/juce_events.h>

namespace predownloadtests
{
using namespace dragout;
using backendtests::LoopbackHttpServer;
using testsupport::LogReader;
using testsupport::TempFolder;
using testsupport::pumpUntil;
using dragouttest::withWrongSignature;

namespace
{
constexpr const char* userA = R"({"id":"drag-user-a","email":"a@quillmere.test"})";
constexpr const char* userB = R"({"id":"drag-user-b","email":"b@quillmere.test"})";

/** One signed-in user of the stand-in backend with its personal scope's grants. */
struct StorageUser
{
    std::string id;
    std::string token;
    StandinClient::Grant writeGrant, readGrant;
    backend::UserRef user;   // the signed-in user drags are started for

    void upload (const std::string& blobPath, const juce::String& content) const
    {
        auto container = storage::BlobContainerClient::fromUrl (writeGrant.sasUrl);
        ASSERT_TRUE (container.ok());
        auto blob = container.get().getBlockBlobClient (writeGrant.prefix + blobPath);
        ASSERT_TRUE (blob.ok());

        TempFolder temp;
        ASSERT_TRUE (temp.root.createDirectory());
        const auto file = temp.root.getChildFile ("upload.bin");
        ASSERT_TRUE (file.replaceWithText (content));
        auto result = blob.get().uploadFromFile (file, {});
        ASSERT_TRUE (result.ok()) << result.getError().describe();
    }
};

/** When each tick of a 10 ms message-thread timer came. */
class TickLog : private juce::Timer
{
public:
    TickLog() { startTimer (10); }
    ~TickLog() override { stopTimer(); }

    size_t count() const { return ticks.size(); }

    double longestGapMs() const
    {
        double longest = 0;
        for (size_t i = 1; i < ticks.size(); ++i)
            longest = std::max (longest, ticks[i] - ticks[i - 1]);
        return longest;
    }

private:
    void timerCallback() override { ticks.push_back (juce::Time::getMillisecondCounterHiRes()); }

    std::vector<double> ticks;
};

/** Every file and folder under folder, with the size and text of each file:
    what a fetch would have changed. */
std::vector<std::string> listing (const juce::File& folder)
{
    std::vector<std::string> out;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
        out.push_back (f.getRelativePathFrom (folder).toStdString() + " "
                       + (f.isDirectory() ? std::string ("/") : std::to_string (f.getSize()) + " " + f.loadFileAsString().toStdString()));
    std::sort (out.begin(), out.end());
    return out;
}

/** A drag folder, a drag cache over a temporary folder, and a service whose
    grant lookup serves the read grant of whichever user is signed in while
    grantsCached holds (one the storage refuses while grantRefused holds);
    asked for a grant (on the message thread), it caches one when grantable
    holds, and one the storage takes when it was asked to drop the cached one
    and renewalRefused does not hold. */
class PreDownload : public testing::Test
{
protected:
    void SetUp() override
    {
        if (StandinClient::backendUrl().empty())
            GTEST_SKIP() << "needs the stand-ins (run through ctest)";

        standins.reset();
        a = signIn ("drag-user-a", userA);
        b = signIn ("drag-user-b", userB);
        signedIn = &a;
    }

    StorageUser signIn (const std::string& id, const char* userJson)
    {
        StorageUser user;
        user.id = id;
        user.token = standins.issueToken ("microsoft", userJson);
        user.writeGrant = standins.grant ("microsoft", user.token, "personal", "write");
        user.readGrant = standins.grant ("microsoft", user.token, "personal", "read");
        user.user = std::make_shared<backend::SignedInUser> ("microsoft", id, id + "@quillmere.test", user.token);
        EXPECT_FALSE (user.readGrant.prefix.empty());
        return user;
    }

    void TearDown() override
    {
        // The fetches use the cache by reference: none may outlive it.
        EXPECT_TRUE (fetchesEnded());
    }

    FetchContext context() { return contextOver (cache); }

    /** The context of a service whose fetches use that cache. */
    FetchContext contextOver (DragCache& over)
    {
        FetchContext c (over);
        c.dragFolder = dragFolder;
        c.findReadGrant = [this] (const ScopeKey& scope, std::string& sasUrl, std::string& prefix)
        {
            if (! grantsCached || ! scope.isPersonal())
                return false;
            sasUrl = grantRefused ? withWrongSignature (signedIn->readGrant.sasUrl) : signedIn->readGrant.sasUrl;
            prefix = signedIn->readGrant.prefix;
            return true;
        };
        c.requestReadGrant = [this] (const backend::UserRef&, const ScopeKey&, bool dropCached, std::function<void (bool)> done)
        {
            JUCE_ASSERT_MESSAGE_THREAD
            ++grantRequests;
            if (dropCached)
            {
                ++grantsDropped;
                grantsCached = false;
            }
            if (holdAnswers)
            {
                heldAnswers.push_back (std::move (done));   // the backend has not answered yet
                return;
            }
            if (grantable)
            {
                grantsCached = true;
                grantRefused = dropCached && renewalRefused;
            }
            done (grantable);
        };
        return c;
    }

    /** A context whose grant lookups signal lookupStarted, then wait (10 s at
        most) for release before they answer. */
    FetchContext contextHoldingLookups (juce::WaitableEvent& lookupStarted, juce::WaitableEvent& release)
    {
        auto c = context();
        c.findReadGrant = [inner = c.findReadGrant, &lookupStarted, &release]
            (const ScopeKey& scope, std::string& sasUrl, std::string& prefix)
        {
            lookupStarted.signal();
            release.wait (10000);
            return inner (scope, sasUrl, prefix);
        };
        return c;
    }

    /** A context whose downloads go to server, as a grant to its container would send them. */
    FetchContext contextFor (const LoopbackHttpServer& server)
    {
        auto c = context();
        c.findReadGrant = [url = server.getBaseUrl() + "/box?sv=2021-08-06&sig=c2ln"]
            (const ScopeKey&, std::string& sasUrl, std::string& prefix)
        {
            sasUrl = url;
            prefix = "user/";
            return true;
        };
        return c;
    }

    DragOutRequest request (const std::string& blobPath, const juce::String& itemName, juce::int64 size = 16) const
    {
        return { signedIn->user, ScopeKey::personal(), blobPath, itemName, size };
    }

    /** Starts a drag of the row and waits, as a drag leaving the window does. */
    juce::File drag (DragOutService& service, const DragOutRequest& row)
    {
        EXPECT_TRUE (service.begin (row));
        return settled (service.awaitFile (row.sizeBytes).file);
    }

    /** A fetch hands its file over before it records it in the cache, which
        is what a test reads next: once a drag has its file, the fetch is let
        finish (a loaded machine can take a while). */
    static juce::File settled (const juce::File& handedOver)
    {
        if (handedOver != juce::File())
            pumpUntil ([] { return backend::ModuleThreads::getInstance().getRunningCount() == 0; }, std::chrono::seconds (10));
        return handedOver;
    }

    /** The same, with the message loop running until the fetch has finished:
        the fetch may ask for a grant there. */
    juce::File dragWhilePumping (DragOutService& service, const DragOutRequest& row)
    {
        EXPECT_TRUE (service.begin (row));
        EXPECT_TRUE (pumpUntil ([&] { return service.getState()->preDownloadReady.load(); }));
        return settled (service.awaitFile (row.sizeBytes).file);
    }

    /** Waits for every fetch thread to end; true when none had to be let go. */
    static bool fetchesEnded (std::chrono::milliseconds bound = std::chrono::seconds (10))
    {
        return backend::ModuleThreads::getInstance().drain (bound) == 0;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    StandinClient standins;
    StorageUser a, b;
    const StorageUser* signedIn = nullptr;
    std::atomic<bool> grantsCached { true }, grantRefused { false };
    bool grantable = true, renewalRefused = false;
    int grantsDropped = 0;
    bool holdAnswers = false;
    std::vector<std::function<void (bool)>> heldAnswers;
    int grantRequests = 0;

    TempFolder temp;
    juce::File dragFolder = temp.root.getChildFile ("quelby_drag");
    DragCache cache { temp.root.getChildFile ("cache") };
};
} // namespace

TEST_F (PreDownload, AFirstDragDownloadsIntoItsOwnFolderAndFillsTheCache)
{
    a.upload ("Songs/take one.wav", "first take");
    DragOutService service (context());
    LogReader log;

    const auto file = drag (service, request ("Songs/take one.wav", "take one.wav"));

    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.loadFileAsString(), "first take");
    EXPECT_EQ (file.getFileName(), "take one.wav");
    EXPECT_EQ (file.getParentDirectory().getParentDirectory(), dragFolder);
    EXPECT_EQ (cache.getEntryCount(), 1);
    EXPECT_FALSE (cache.getCachedEtag (request ("Songs/take one.wav", "").cacheKey()).empty());
    EXPECT_TRUE (log.contains ("Pre-download completed in "));
    EXPECT_TRUE (service.getState()->preDownloadReady.load());
    EXPECT_FALSE (service.getState()->preDownloadInProgress.load());

    service.end();
    EXPECT_FALSE (service.getState()->preDownloadReady.load());
    EXPECT_EQ (service.awaitFile (16).file, juce::File());
}

TEST_F (PreDownload, ASecondDragIsServedFromTheCacheWithoutTouchingTheFirstFile)
{
    a.upload ("loop.wav", "loop");
    DragOutService service (context());
    const auto first = drag (service, request ("loop.wav", "loop.wav"));
    service.end();
    LogReader log;

    const auto second = drag (service, request ("loop.wav", "loop.wav"));

    EXPECT_TRUE (log.contains ("dragOperationStarted: cache hit in "));
    EXPECT_FALSE (log.contains ("Pre-download completed"));
    EXPECT_NE (second, first);
    EXPECT_EQ (second.getFileName(), "loop.wav");
    EXPECT_EQ (second.loadFileAsString(), "loop");
    EXPECT_EQ (first.loadFileAsString(), "loop");
}

TEST_F (PreDownload, AChangedBlobIsDownloadedAgain)
{
    a.upload ("loop.wav", "old");
    DragOutService service (context());
    const auto first = drag (service, request ("loop.wav", "loop.wav"));
    a.upload ("loop.wav", "new!");
    LogReader log;

    const auto second = drag (service, request ("loop.wav", "loop.wav"));

    EXPECT_TRUE (log.contains ("dragOperationStarted: ETag mismatch (cached="));
    EXPECT_TRUE (log.contains ("Pre-download completed in "));
    EXPECT_EQ (second.loadFileAsString(), "new!");
    EXPECT_EQ (first.loadFileAsString(), "old");
    EXPECT_EQ (cache.getCachedFile (request ("loop.wav", "").cacheKey()).loadFileAsString(), "new!");
}

TEST_F (PreDownload, ACachedCopyWithoutACachedGrantIsCheckedWithAFreshOneOrElseUsedUnchecked)
{
    const struct { bool grantable; const char* handedOut; const char* logged; } cases[] = {
        { true,  "v2", "dragOperationStarted: ETag mismatch (cached=" },
        { false, "v1", "dragOperationStarted: no read grant to check the cached copy, using it unchecked" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.handedOut);
        cache.clearAll();
        grantsCached = true;
        grantRequests = 0;
        a.upload ("loop.wav", "v1");
        DragOutService service (context());
        ASSERT_EQ (drag (service, request ("loop.wav", "loop.wav")).loadFileAsString(), "v1");

        a.upload ("loop.wav", "v2");
        grantsCached = false;   // the grants expired meanwhile
        grantable = c.grantable;
        LogReader log;

        EXPECT_EQ (dragWhilePumping (service, request ("loop.wav", "loop.wav")).loadFileAsString(), c.handedOut);
        EXPECT_EQ (grantRequests, 1);
        EXPECT_TRUE (log.contains (c.logged));
    }
}

TEST_F (PreDownload, ADropNeverWaitsForAGrantOnlyTheMessageThreadCouldDeliver)
{
    // A cached copy, no read grant cached to check it: the fetch asks for one
    // on the message thread. The drop's wait holds that thread, so the answer
    // cannot come while it waits: were the fetch to wait for it, the two would
    // wait for each other until a time-out (here the drop's ceiling, 3 s,
    // with nothing handed over). The fetch hands the copy over unchecked at
    // once, and the message thread's 10 ms timer goes on ticking.
    a.upload ("loop.wav", "v1");
    {
        DragOutService filler (context());
        ASSERT_EQ (dragWhilePumping (filler, request ("loop.wav", "loop.wav")).loadFileAsString(), "v1");
    }

    struct Case { const char* what; bool questionAsked; };
    for (const auto& c : { Case { "the drop comes before the fetch asks for the grant", false },
                           Case { "the grant was asked for and its answer is on its way", true } })
    {
        SCOPED_TRACE (c.what);
        grantsCached = false;
        holdAnswers = true;
        grantRequests = 0;

        auto fetchContext = context();
        fetchContext.grantWaitMs = 60000;   // no time-out of the fetch may rescue the drop
        DragOutService service (fetchContext);
        const auto row = request ("loop.wav", "loop.wav");
        LogReader log;
        TickLog ticks;
        ASSERT_TRUE (pumpUntil ([&] { return ticks.count() >= 2; }));   // the gaps count from before the drag

        ASSERT_TRUE (service.begin (row));
        if (c.questionAsked)
        {
            ASSERT_TRUE (pumpUntil ([&] { return grantRequests == 1; }));
        }

        const auto file = service.awaitFile (row.sizeBytes).file;
        const auto ticksBefore = ticks.count();
        pumpUntil ([&] { return ticks.count() >= ticksBefore + 3; });

        EXPECT_EQ (file.loadFileAsString(), "v1");
        EXPECT_TRUE (log.contains ("dragOperationStarted: the drop cannot wait for a read grant to check the cached copy, using it unchecked"));
        EXPECT_LT (ticks.longestGapMs(), 1500.0) << "the message thread was held";

        for (auto& answer : heldAnswers)
            answer (false);
        heldAnswers.clear();
        EXPECT_TRUE (fetchesEnded());
    }
}

TEST_F (PreDownload, AFetchWhoseUserEndedWritesNothingIntoTheCacheAndAsksForNoGrant)
{
    // The user ends (logged out, or a token refused for good) while the fetch
    // looks up its grant. With a copy cached and no grant at hand it would ask
    // for a grant to check the copy, then note the hit in the manifest;
    // without a copy it would download the blob and store it.
    for (const bool copyCached : { true, false })
    {
        SCOPED_TRACE (copyCached ? "copy cached" : "nothing cached");
        cache.clearAll();
        a.user = std::make_shared<backend::SignedInUser> ("microsoft", a.id, "a@quillmere.test", a.token);
        a.upload ("mine.wav", "mine");
        grantsCached = true;
        if (copyCached)
        {
            DragOutService filler (context());
            ASSERT_EQ (dragWhilePumping (filler, request ("mine.wav", "mine.wav")).loadFileAsString(), "mine");
        }

        grantsCached = ! copyCached;
        grantable = true;
        holdAnswers = false;
        grantRequests = 0;
        juce::WaitableEvent lookupStarted, release;
        const auto fetchContext = contextHoldingLookups (lookupStarted, release);

        DragOutService service (fetchContext);
        ASSERT_TRUE (service.begin (request ("mine.wav", "mine.wav")));
        ASSERT_TRUE (lookupStarted.wait (10000));
        const auto cacheBefore = listing (cache.getFolder());
        const auto dragFolderBefore = listing (dragFolder);

        a.user->end();
        release.signal();

        // The message loop runs meanwhile: a grant request posted would be asked.
        ASSERT_TRUE (pumpUntil ([] { return backend::ModuleThreads::getInstance().getRunningCount() == 0; }));
        EXPECT_EQ (grantRequests, 0);
        EXPECT_EQ (listing (cache.getFolder()), cacheBefore);
        EXPECT_EQ (cache.getEntryCount(), copyCached ? 1 : 0);
        EXPECT_EQ (listing (dragFolder), dragFolderBefore);
        EXPECT_FALSE (service.getState()->preDownloadReady.load());

        // A drop of that drag gets nothing, and at once: nothing will come.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ (service.awaitFile (16).file, juce::File());
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (1));
    }
}

TEST_F (PreDownload, ACopyWithAnEmptyRecordedEtagIsDownloadedAgain)
{
    a.upload ("loop.wav", "v1");
    DragOutService service (context());
    ASSERT_TRUE (drag (service, request ("loop.wav", "loop.wav")).existsAsFile());

    const auto key = request ("loop.wav", "").cacheKey();
    cache.store (key, cache.getCachedFile (key), "", 2);
    LogReader log;
    EXPECT_EQ (drag (service, request ("loop.wav", "loop.wav")).loadFileAsString(), "v1");
    EXPECT_TRUE (log.contains ("ETag mismatch (cached=, remote="));
}

TEST_F (PreDownload, AFileHandedOverFromTheCacheAgesFromTheDrag)
{
    // The drag folder's clean-up deletes files by their modification time.
    a.upload ("old take.wav", "take");
    {
        DragOutService filler (context());
        ASSERT_TRUE (dragWhilePumping (filler, request ("old take.wav", "old take.wav")).existsAsFile());
    }

    // A copy stored a month ago, in a manifest of a version that recorded no
    // copy times: the cache takes the copy as it finds it.
    const auto monthAgo = juce::Time::getCurrentTime() - juce::RelativeTime::days (30);
    ASSERT_TRUE (cache.getCachedFile (request ("old take.wav", "").cacheKey()).setLastModificationTime (monthAgo));
    const auto manifest = cache.getFolder().getChildFile ("manifest.json");
    auto parsed = juce::JSON::parse (manifest.loadFileAsString());
    for (const auto& entry : parsed["entries"].getDynamicObject()->getProperties())
        for (const auto* field : { "copyBytes", "copyModifiedUs" })
        {
            ASSERT_TRUE (entry.value.hasProperty (field));
            entry.value.getDynamicObject()->removeProperty (field);
        }
    ASSERT_TRUE (manifest.replaceWithText (juce::JSON::toString (parsed)));
    DragCache reopened (cache.getFolder());

    DragOutService service (contextOver (reopened));
    const auto dragStart = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (2);   // file times may be coarse
    LogReader log;
    const auto handedOut = drag (service, request ("old take.wav", "old take.wav"));
    ASSERT_TRUE (log.contains ("dragOperationStarted: cache hit in "));
    EXPECT_GE (handedOut.getLastModificationTime(), dragStart);
    EXPECT_EQ (handedOut.loadFileAsString(), "take");

    // The time the hit gave the copy is the cache's own: the next drag is a hit too.
    EXPECT_EQ (drag (service, request ("old take.wav", "old take.wav")).loadFileAsString(), "take");
    EXPECT_EQ (log.count ("dragOperationStarted: cache hit in "), 2);
}

TEST_F (PreDownload, AHostsEditOfAHandedOverFileNeverReachesTheNextDrag)
{
    // A hit hands the host a hard link to the cache's copy. A host that
    // trims or normalises the dropped file in place writes into that copy.
    a.upload ("vocal.wav", "the stored take");
    DragOutService service (context());
    ASSERT_TRUE (dragWhilePumping (service, request ("vocal.wav", "vocal.wav")).existsAsFile());

    struct Case { const char* edit; juce::String content; };
    for (const auto& c : { Case { "normalised, same size", "THE STORED TAKE" }, Case { "trimmed", "stored" } })
    {
        SCOPED_TRACE (c.edit);
        LogReader log;
        const auto handedOver = drag (service, request ("vocal.wav", "vocal.wav"));
        ASSERT_TRUE (log.contains ("dragOperationStarted: cache hit in "));
        {
            juce::FileOutputStream out (handedOver);   // in place: the same file, written from its start
            ASSERT_TRUE (out.openedOk());
            out.setPosition (0);
            ASSERT_TRUE (out.truncate().wasOk() && out.writeText (c.content, false, false, nullptr));
        }
        // Some time after the download (file times may be coarser than the test is quick).
        ASSERT_TRUE (handedOver.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (2)));
        ASSERT_EQ (handedOver.loadFileAsString(), c.content);

        const auto next = drag (service, request ("vocal.wav", "vocal.wav"));
        EXPECT_EQ (next.loadFileAsString(), "the stored take");
        EXPECT_TRUE (log.contains ("Pre-download completed in ")) << "fetched again";
        EXPECT_EQ (handedOver.loadFileAsString(), c.content) << "the host's file stays as the host made it";
    }
}

TEST_F (PreDownload, AFetchThatEndsWithoutAFileSaysWhyAndTheNextDragFetchesAnew)
{
    a.upload ("kick.wav", "kick");
    struct Case
    {
        const char* what;
        std::function<void (FetchContext&)> breakIt;
        juce::String failure;
    };
    const Case cases[] = {
        { "no read grant", [this] (FetchContext&) { grantsCached = false; }, "no access to its storage" },
        { "the drag folder refuses the write", [this] (FetchContext&) { ASSERT_TRUE (dragFolder.replaceWithText ("a file")); },
          "the temporary drag folder cannot be written" },
        { "the download fails", [] (FetchContext& c)
          {
              c.findReadGrant = [] (const ScopeKey&, std::string& sasUrl, std::string& prefix)
              {
                  sasUrl = "http://127.0.0.1:" + std::to_string (LoopbackHttpServer::findClosedPort()) + "/box?sig=c2ln";
                  prefix = "user/";
                  return true;
              };
          }, "the download failed" },
        { "the fetch throws", [] (FetchContext& c)
          {
              c.findReadGrant = [] (const ScopeKey&, std::string&, std::string&) -> bool { throw std::runtime_error ("disk on fire"); };
          }, "an unexpected error" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        cache.clearAll();
        grantsCached = true;
        dragFolder.deleteRecursively();
        auto broken = context();
        c.breakIt (broken);
        LogReader log;

        {
            DragOutService service (broken);
            ASSERT_TRUE (service.begin (request ("kick.wav", "kick.wav")));
            const auto start = std::chrono::steady_clock::now();
            const auto awaited = service.awaitFile (16);
            EXPECT_EQ (awaited.file, juce::File());
            EXPECT_EQ (awaited.failure, c.failure);
            EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (2)) << "the drop waited for nothing";
        }
        if (juce::String (c.what) == "the fetch throws")
        {
            EXPECT_TRUE (log.contains ("Pre-download failed: disk on fire"));
        }

        // The cause gone, the next drag fetches anew.
        grantsCached = true;
        dragFolder.deleteFile();
        DragOutService service (context());
        EXPECT_EQ (drag (service, request ("kick.wav", "kick.wav")).loadFileAsString(), "kick");
    }
}

TEST_F (PreDownload, AGrantThatExpiredOrWasRefusedIsAskedForOnceBeforeTheFetchFails)
{
    // The user has access all along: the page's cached read grant ran out,
    // or the storage no longer takes it (its key was rolled over).
    a.upload ("snare.wav", "snare");
    struct Case
    {
        const char* what;
        bool cached, refused, grantable, renewalRefused;
        const char* content;   // handed over, or nothing
        const char* failure;
        int dropped;
    };
    const Case cases[] = {
        { "the cached grant expired",              false, false, true,  false, "snare", "", 0 },
        { "the storage refuses the cached grant",  true,  true,  true,  false, "snare", "", 1 },
        { "no grant comes",                        false, false, false, false, "", "no access to its storage", 0 },
        { "the storage refuses the new grant too", true,  true,  true,  true,  "", "no access to its storage", 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        cache.clearAll();
        grantsCached = c.cached;
        grantRefused = c.refused;
        grantable = c.grantable;
        renewalRefused = c.renewalRefused;
        grantRequests = grantsDropped = 0;
        DragOutService service (context());
        const auto row = request ("snare.wav", "snare.wav");

        ASSERT_TRUE (service.begin (row));
        ASSERT_TRUE (pumpUntil ([&] { return service.getState()->preDownloadReady.load(); }));
        const auto awaited = service.awaitFile (row.sizeBytes);

        EXPECT_EQ (settled (awaited.file).loadFileAsString(), c.content);
        EXPECT_EQ (awaited.failure, c.failure);
        EXPECT_EQ (grantRequests, 1) << "asked once, and only once";
        EXPECT_EQ (grantsDropped, c.dropped) << "a refused grant is dropped before a new one is asked for";
        EXPECT_EQ (cache.getEntryCount(), juce::String (c.content).isEmpty() ? 0 : 1);
    }
}

TEST_F (PreDownload, AFilesPageOpenedWhileTheFetchAsksForANewGrantLeavesTheDragsFolderAlone)
{
    // The storage refused the cached grant: the fetch's drag folder stands
    // empty while it waits for a new one. Another editor opens meanwhile (the
    // plug-in on another track, or in another host), and its Files page runs
    // the drag folder's clean-up. The drag still gets its file.
    a.upload ("vox.wav", "vocal");
    grantRefused = true;
    holdAnswers = true;
    auto fetchContext = context();
    fetchContext.grantWaitMs = 60000;   // the fetch waits for the answer, however long the page takes
    DragOutService service (fetchContext);
    const auto row = request ("vox.wav", "vox.wav");

    ASSERT_TRUE (service.begin (row));
    ASSERT_TRUE (pumpUntil ([&] { return heldAnswers.size() == 1; }));
    const auto folders = dragFolder.findChildFiles (juce::File::findDirectories, false, "drag-*");
    ASSERT_EQ (folders.size(), 1);
    ASSERT_EQ (folders[0].getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "the refused download left nothing";

    filemanager::TempDragCleanup::run (dragFolder, 7, juce::Time::currentTimeMillis());

    grantRefused = false;
    grantsCached = true;
    heldAnswers.front() (true);
    heldAnswers.clear();
    ASSERT_TRUE (pumpUntil ([&] { return service.getState()->preDownloadReady.load(); }));
    const auto awaited = service.awaitFile (row.sizeBytes);
    EXPECT_EQ (awaited.failure.toStdString(), "");
    EXPECT_EQ (settled (awaited.file).loadFileAsString().toStdString(), "vocal");
    EXPECT_EQ (awaited.file.getParentDirectory().getFullPathName().toStdString(), folders[0].getFullPathName().toStdString());
}

TEST_F (PreDownload, ASecondUserNeverGetsTheFirstUsersCopy)
{
    a.upload ("Mix/final.wav", "user a");
    b.upload ("Mix/final.wav", "user b");
    DragOutService service (context());
    // The fetches are waited for: the drag's own wait is bounded by the size,
    // and a loaded machine may take longer to fill the cache.
    ASSERT_EQ (dragWhilePumping (service, request ("Mix/final.wav", "final.wav")).loadFileAsString(), "user a");

    signedIn = &b;
    grantsCached = false;
    EXPECT_EQ (drag (service, request ("Mix/final.wav", "final.wav")), juce::File());

    grantsCached = true;
    EXPECT_EQ (dragWhilePumping (service, request ("Mix/final.wav", "final.wav")).loadFileAsString(), "user b");
    EXPECT_EQ (cache.getEntryCount(), 2);
}

TEST_F (PreDownload, HostileItemNamesStayInsideTheDragFolder)
{
    a.upload ("x", "payload");
    DragOutService service (context());

    for (const auto* name : { "C:x.dll", "a:b", "CON", "..\\x", "name. ", "CON.txt", "../../x" })
    {
        const auto file = drag (service, request ("x", name));
        ASSERT_TRUE (file.existsAsFile()) << name;
        EXPECT_EQ (file.getParentDirectory().getParentDirectory(), dragFolder) << name;
        EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << name;
        EXPECT_EQ (file.loadFileAsString(), "payload") << name;
    }
    EXPECT_EQ (dragFolder.getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (PreDownload, OnlyTheLatestDragPublishes)
{
    a.upload ("one.wav", "one");
    a.upload ("two.wav", "two");
    DragOutService service (context());

    ASSERT_TRUE (service.begin (request ("one.wav", "one.wav")));
    const auto file = drag (service, request ("two.wav", "two.wav"));

    EXPECT_EQ (file.loadFileAsString(), "two");
    EXPECT_EQ (service.getState()->preDownloadGeneration.load(), 2);
}

TEST_F (PreDownload, AMissingBlobGivesNoFileAndLeavesNoFolderBehind)
{
    DragOutService service (context());
    LogReader log;

    EXPECT_EQ (drag (service, request ("nothing-here.wav", "nothing-here.wav")), juce::File());
    EXPECT_TRUE (service.getState()->preDownloadReady.load());
    EXPECT_TRUE (log.contains ("downloadToTempForDrag failed: "));
    EXPECT_TRUE (log.contains ("Pre-download failed after "));
    EXPECT_EQ (dragFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (PreDownload, AFetchThatOutlivesItsServicePublishesNothing)
{
    a.upload ("late.wav", "late");
    juce::WaitableEvent lookupStarted, release;
    const auto fetchContext = contextHoldingLookups (lookupStarted, release);

    std::shared_ptr<PreDownloadState> state;
    {
        DragOutService service (fetchContext);
        state = service.getState();
        ASSERT_TRUE (service.begin (request ("late.wav", "late.wav")));
        ASSERT_TRUE (lookupStarted.wait (10000));
    }
    release.signal();

    EXPECT_EQ (backend::ModuleThreads::getInstance().drain (std::chrono::seconds (10)), 0);
    EXPECT_FALSE (state->preDownloadReady.load());
    EXPECT_TRUE (state->preDownloadInProgress.load());
}

TEST_F (PreDownload, ACancelledFetchWritesNothingIntoAClearedCacheOrTheDragFolder)
{
    // Logout or account deletion while a fetch waits: the fetch is cancelled,
    // then the cache is cleared and its folder deleted. With a copy cached
    // the fetch is checking it; without, it is about to download.
    for (const bool cachedBefore : { false, true })
    {
        SCOPED_TRACE (cachedBefore ? "cached copy" : "no cached copy");
        a.upload ("mine.wav", "mine");
        if (cachedBefore)
        {
            DragOutService filler (context());
            ASSERT_TRUE (drag (filler, request ("mine.wav", "mine.wav")).existsAsFile());
        }

        juce::WaitableEvent lookupStarted, release { true };   // released for good: later drags pass
        const auto fetchContext = contextHoldingLookups (lookupStarted, release);

        DragOutService service (fetchContext);
        ASSERT_TRUE (service.begin (request ("mine.wav", "mine.wav")));
        ASSERT_TRUE (lookupStarted.wait (10000));

        service.cancelFetches();
        cache.clearAll();
        ASSERT_TRUE (cache.getFolder().deleteRecursively());
        ASSERT_TRUE (dragFolder.deleteRecursively());
        release.signal();

        ASSERT_TRUE (fetchesEnded());
        EXPECT_FALSE (cache.getFolder().exists());
        EXPECT_FALSE (dragFolder.exists());
        EXPECT_EQ (cache.getEntryCount(), 0);
        EXPECT_FALSE (service.getState()->preDownloadReady.load());
        EXPECT_FALSE (service.getState()->preDownloadInProgress.load());
        EXPECT_EQ (service.awaitFile (16).file, juce::File());

        // The service fetches again for the next drag.
        EXPECT_EQ (drag (service, request ("mine.wav", "mine.wav")).loadFileAsString(), "mine");
    }
}

TEST_F (PreDownload, ADownloadUnderWayStopsInsideItsRequestWhenCancelledOrDrained)
{
    struct Case { const char* what; std::function<void (DragOutService&)> stop; };
    const Case cases[] = {
        { "cancel",      [] (DragOutService& s) { s.cancelFetches(); } },
        { "module exit", [] (DragOutService&) { EXPECT_EQ (backend::ModuleThreads::getInstance().drain (std::chrono::seconds (2)), 0); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LoopbackHttpServer server ([] (const LoopbackHttpServer::Request&)
        {
            return LoopbackHttpServer::Reply { LoopbackHttpServer::Action::trickleBody, 200, {} };
        });
        DragOutService service (contextFor (server));
        ASSERT_TRUE (service.begin (request ("slow.wav", "slow.wav")));
        ASSERT_TRUE (pumpUntil ([&] { return server.getOpenCount() == 1; }));

        const auto start = std::chrono::steady_clock::now();
        c.stop (service);
        EXPECT_TRUE (pumpUntil ([&] { return server.getOpenCount() == 0; }, std::chrono::seconds (2)))
            << "the fetch hung up on the download";
        EXPECT_TRUE (fetchesEnded (std::chrono::seconds (2)));
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (2));

        EXPECT_FALSE (service.getState()->preDownloadReady.load());
        EXPECT_EQ (cache.getEntryCount(), 0);
        EXPECT_EQ (dragFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}
} // namespace predownloadtests
