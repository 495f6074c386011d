/*
 * Integration tests of ScopeListing against the fixture's running service and its blob storage.
 * SetUp builds a grant cache, a listing service over it, a signed-in user and a two-blob page
 * size. put seeds blobs through a separate write grant. await issues one list or check and pumps
 * the message loop until its single asynchronous result arrives. The tests cover the sorted tree
 * with change marks, grant and listing failures that keep earlier state, and jobs that throw. They
 * also cover stale results being dropped, sign-out and clear() silencing work in flight, and a
 * poll yielding to a running listing.
 */
#include "ServiceFixture.h"
#include "TreeDump.h"

#include <BlobContainerClient.h>
#include <JobGuard.h>
#include <LogReader.h>
#include <MessagePump.h>
#include <ScopeListing.h>
#include <ScopeRootTexts.h>
#include <TempFolder.h>

#include <stdexcept>

using listing::ScopeListing;
using Outcome = ScopeListingResult::Outcome;
using testsupport::LogReader;
using testsupport::pumpUntil;

/** A signed-in user, the page's grant cache and a ScopeListing over it;
    blobs are written with a write grant of their own. */
class ScopeListingService : public ServiceFixture
{
protected:
    // The service is built over the grant cache and then given the user. A page size of two makes
    // any listing of three or more blobs take several pages. When the fixture has skipped, nothing
    // is built and the test body does not run.
    void SetUp() override
    {
        ServiceFixture::SetUp();
        if (IsSkipped())
            return;

        grants = std::make_shared<SasTokenManager> (client);
        service = std::make_unique<ScopeListing> (grants);
        user = std::make_shared<backend::SignedInUser> ("microsoft", "u1", "", token);
        service->setUser (user);
        service->setListPageSize (2);   // every listing walks several pages
        ASSERT_TRUE (scratch.root.createDirectory());
    }

    // Releases the service before the user and grants it uses, and all of them before the
    // fixture's own teardown.
    void TearDown() override
    {
        service.reset();
        user.reset();
        grants.reset();
        ServiceFixture::TearDown();
    }

    /** Writes a blob of `bytes` bytes under the scope's prefix (a marker for a name ending in "/"). */
    void put (const std::string& scope, const std::string& relativePath, int bytes = 0)
    {
        // Each blob gets a fresh write grant whose prefix is prepended, so tests name blobs by
        // scope-relative path. relativePath must not be empty, since back() is read below.
        const auto write = standins.grant ("microsoft", token, scope, "write");
        auto blob = storage::BlobContainerClient::fromUrl (write.sasUrl).get().getBlockBlobClient (write.prefix + relativePath);
        ASSERT_TRUE (blob.ok()) << blob.getError().message;

        // A trailing slash marks a folder, so an empty blob is written and no file is uploaded.
        if (relativePath.back() == '/')
        {
            ASSERT_TRUE (blob.get().uploadEmpty().ok());
            return;
        }
        // The blob's size equals `bytes`, because the content is that many "x" characters written
        // to a scratch file and uploaded.
        const auto file = scratch.root.getChildFile ("blob.bin");
        ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("x", bytes)));
        auto done = blob.get().uploadFromFile (file, {});
        ASSERT_TRUE (done.ok()) << done.getError().describe();
    }

    /** Asks with `ask` and waits for the one result it delivers. */
    ScopeListingResult await (const std::function<void (ScopeListing::Callback)>& ask)
    {
        // The results live in a shared vector so the callback stays valid if it fires after await
        // has returned. `returned` is still false if the service calls back synchronously inside
        // ask, and that is flagged as a failure.
        auto delivered = std::make_shared<std::vector<ScopeListingResult>>();
        bool returned = false;
        ask ([delivered, &returned] (const ScopeListingResult& r)
        {
            EXPECT_TRUE (returned) << "delivered inside the call that asked";
            delivered->push_back (r);
        });
        returned = true;
        // If no result arrives, a default result is returned, so the caller's assertions fail
        // instead of reading an empty vector.
        EXPECT_TRUE (pumpUntil ([&] { return ! delivered->empty(); }));
        return delivered->empty() ? ScopeListingResult() : delivered->front();
    }

    ScopeListingResult listNow (const ScopeKey& root)
    {
        // list always lists the root.
        return await ([&] (ScopeListing::Callback done) { service->list (root, std::move (done)); });
    }

    ScopeListingResult checkNow (const ScopeKey& root)
    {
        // check is the poll. It answers unchanged when the root's listing signature still matches,
        // and it lists when the signature differs.
        return await ([&] (ScopeListing::Callback done) { service->check (root, std::move (done)); });
    }

    // Results without a tree, as on errors, dump a fixed marker so the comparisons still read
    // clearly.
    static std::string treeOf (const ScopeListingResult& r)
    {
        return r.tree != nullptr ? dumpTree (r.tree->root) : "(no tree)";
    }

    // The test keeps this shared pointer so it can invalidate cached read grants and force a fresh
    // grant request.
    std::shared_ptr<SasTokenManager> grants;
    backend::UserRef user;
    std::unique_ptr<ScopeListing> service;
    // Holds the upload source file; its root folder is created in SetUp.
    const testsupport::TempFolder scratch;
};

// Folders come first, then files with upper case before lower, so Z.txt precedes c.txt.
// "b//odd.txt" sits in folder b yet keeps its listed path. The marker "a/" becomes a folder
// without a file row. That is why blobs counts five while known files count the four non-marker
// blobs.
TEST_F (ScopeListingService, ASeededScopeComesBackSortedWithSizesAndASecondListingMarksWhatChanged)
{
    put ("personal", "b/x.txt", 3);
    put ("personal", "a/");
    put ("personal", "c.txt", 1);
    put ("personal", "Z.txt", 5);
    put ("personal", "b//odd.txt", 2);

    const auto first = listNow (ScopeKey::personal());
    ASSERT_EQ (first.outcome, Outcome::listed) << first.errorMessage;
    EXPECT_EQ (treeOf (first), "a/ [a]\n"
                               "b/ [b]\n"
                               "  odd.txt [b//odd.txt] 2\n"
                               "  x.txt [b/x.txt] 3\n"
                               "Z.txt [Z.txt] 5\n"
                               "c.txt [c.txt] 1\n");
    EXPECT_FALSE (first.hasChangeMarks) << "the first listing of a root marks nothing";
    EXPECT_EQ (first.blobs->size(), 5u) << "five blobs at two a page: every page was listed";
    EXPECT_FALSE (first.prefix.empty());
    EXPECT_EQ (service->getPrefix (ScopeKey::personal()), first.prefix);
    EXPECT_NE (service->getListingClient (ScopeKey::personal()), nullptr);
    EXPECT_EQ (service->getKnownFiles (ScopeKey::personal()).size(), 4u);

    // This adds a new file under b and rewrites c.txt with another size. The second listing then
    // marks new.txt and its folder b as new and c.txt as modified.
    put ("personal", "b/new.txt", 4);
    put ("personal", "c.txt", 9);

    const auto second = listNow (ScopeKey::personal());
    ASSERT_EQ (second.outcome, Outcome::listed) << second.errorMessage;
    EXPECT_TRUE (second.hasChangeMarks);
    EXPECT_EQ (treeOf (second), "a/ [a]\n"
                                "b/ [b] new\n"
                                "  new.txt [b/new.txt] 4 new\n"
                                "  odd.txt [b//odd.txt] 2\n"
                                "  x.txt [b/x.txt] 3\n"
                                "Z.txt [Z.txt] 5\n"
                                "c.txt [c.txt] 9 mod\n");
}

TEST_F (ScopeListingService, ADeniedGrantGivesTheGrantErrorKeepsWhatWasKnownAndARetryListsAgain)
{
    put ("personal", "keep.txt", 1);
    ASSERT_EQ (listNow (ScopeKey::personal()).outcome, Outcome::listed);

    // Dropping the cached read grant forces a new grant request, which the queued fault answers
    // with 403.
    grants->invalidate ("personal", "read", "");
    standins.addFault (R"({"path":"/api/storage/sas","status":403,"body":{"error":"denied"}})");
    const LogReader log;

    const auto denied = listNow (ScopeKey::personal());
    EXPECT_EQ (denied.outcome, Outcome::grantError);
    EXPECT_EQ (denied.retryText, ScopeRootTexts::forScope (ScopeKind::personal).grantError);
    EXPECT_EQ (denied.tree, nullptr);
    EXPECT_EQ (service->getKnownFiles (ScopeKey::personal()).size(), 1u) << "a failure is never \"no files\"";
    EXPECT_EQ (log.count ("ERROR getting SAS token (scope=personal): "), 1);

    // The retry is compared with the listing from before the failure, so only later.txt is marked
    // new.
    put ("personal", "later.txt", 2);
    const auto retried = listNow (ScopeKey::personal());
    ASSERT_EQ (retried.outcome, Outcome::listed) << retried.errorMessage;
    EXPECT_EQ (treeOf (retried), "keep.txt [keep.txt] 1\nlater.txt [later.txt] 2 new\n")
        << "marked against the listing before the failure";
}

TEST_F (ScopeListingService, AFailedListingGivesTheListingErrorAndKeepsTheSharedSignature)
{
    put ("shared", "s.txt", 1);
    ASSERT_EQ (listNow (ScopeKey::shared()).outcome, Outcome::listed);
    // The signature holds path:size:modified for each blob, so "s.txt:1:" locates the shared
    // blob's entry.
    const auto signature = service->getListingSignature (ScopeKey::shared());
    ASSERT_NE (signature.find ("s.txt:1:"), std::string::npos);

    grants->invalidate ("shared", "read", "");
    standins.configure (R"({"sasLifetimeSeconds":-60})");   // a grant the storage refuses
    const LogReader log;

    const auto failed = listNow (ScopeKey::shared());
    EXPECT_EQ (failed.outcome, Outcome::listingError);
    EXPECT_EQ (failed.retryText, ScopeRootTexts::forScope (ScopeKind::shared).listingError);
    EXPECT_EQ (service->getListingSignature (ScopeKey::shared()), signature);
    EXPECT_EQ (service->getKnownFiles (ScopeKey::shared()).size(), 1u);
    EXPECT_EQ (log.count ("ERROR fetching files (scope=shared): "), 1);
    // Neither a SAS signature parameter nor the user's token may appear in the log.
    EXPECT_EQ (log.count ("sig="), 0);
    EXPECT_EQ (log.count (token), 0);

    standins.configure (R"({"sasLifetimeSeconds":3600})");
    grants->invalidate ("shared", "read", "");
    EXPECT_EQ (checkNow (ScopeKey::shared()).outcome, Outcome::unchanged) << "the kept signature still matches";

    // The new blob changes the signature, so the check lists and marks against the files kept from
    // the first listing.
    put ("shared", "t.txt", 2);
    const auto changed = checkNow (ScopeKey::shared());
    ASSERT_EQ (changed.outcome, Outcome::listed);
    EXPECT_EQ (treeOf (changed), "s.txt [s.txt] 1\nt.txt [t.txt] 2 new\n");
}

// While `throws` is in scope, listing jobs throw, and the exception's message becomes both
// errorMessage and the log text. Once the scope ends, listing works again.
TEST_F (ScopeListingService, AListingJobThatThrowsGivesTheListingErrorAndTheNextListsAgain)
{
    put ("personal", "a.txt", 1);
    const LogReader log;
    {
        const jobguard::ScopedThrowForTests throws (jobguard::Kind::listing, [] { throw std::runtime_error ("out of handles"); });
        const auto failed = listNow (ScopeKey::personal());
        EXPECT_EQ (failed.outcome, Outcome::listingError);
        EXPECT_EQ (failed.retryText, ScopeRootTexts::forScope (ScopeKind::personal).listingError);
        EXPECT_EQ (failed.errorMessage, "out of handles");
    }
    EXPECT_EQ (log.count ("ERROR fetching files (scope=personal): out of handles"), 1);
    EXPECT_EQ (listNow (ScopeKey::personal()).outcome, Outcome::listed);
}

// The faulted first grant arrives 1.5 s late. The second list is issued only after the first grant
// request is seen, so the older request finishes last. Only the newer result reaches a caller; the
// older one is logged as dropped.
TEST_F (ScopeListingService, AnOlderListingThatArrivesLastIsDropped)
{
    put ("personal", "f.txt", 1);
    const auto grantsAsked = standins.requestsTo ("/api/storage/sas").size();
    standins.addFault (R"({"path":"/api/storage/sas","delayMs":1500})");   // the first grant comes late
    const LogReader log;

    std::vector<std::string> delivered;
    service->list (ScopeKey::personal(), [&] (const ScopeListingResult&) { delivered.push_back ("older"); });
    ASSERT_TRUE (pumpUntil ([&] { return standins.requestsTo ("/api/storage/sas").size() == grantsAsked + 1; }));
    service->list (ScopeKey::personal(), [&] (const ScopeListingResult& r)
    {
        delivered.push_back (r.outcome == Outcome::listed ? "newer" : "newer failed");
    });

    ASSERT_TRUE (pumpUntil ([&] { return log.count ("dropped a result that a newer request replaced (scope=personal)") == 1; }));
    EXPECT_EQ (delivered, (std::vector<std::string> { "newer" }));
}

// The first round ends the user while it lists, with the grant already cached. The second uses a
// new user, an invalidated grant and a 400 ms grant delay, so end() lands while the grant is being
// asked for. In neither case may the callback run.
TEST_F (ScopeListingService, NothingReachesTheCallerOnceTheUserWhoAskedHasSignedOut)
{
    put ("personal", "f.txt", 1);
    ASSERT_EQ (listNow (ScopeKey::personal()).outcome, Outcome::listed);   // the grant is cached now

    for (const bool endBeforeTheGrant : { false, true })
    {
        if (endBeforeTheGrant)
        {
            // A new user is needed because end() was called on the previous one in the first
            // round.
            user = std::make_shared<backend::SignedInUser> ("microsoft", "u1", "", token);
            service->setUser (user);
            grants->invalidate ("personal", "read", "");
            standins.addFault (R"({"path":"/api/storage/sas","delayMs":400})");
        }

        bool delivered = false;
        service->list (ScopeKey::personal(), [&] (const ScopeListingResult&) { delivered = true; });
        user->end();   // logout: the listing under way is for nobody now

        testsupport::pumpFor (std::chrono::milliseconds (1200));   // a listing of one blob lands well within this
        EXPECT_FALSE (delivered) << (endBeforeTheGrant ? "ended while its grant was asked" : "ended while it listed");
    }
}

// clear() empties prefixes, clients, known files and signatures for both roots and drops cached
// grants. The personal listing held up in its delayed grant is dropped, not delivered. A later
// listing fails at the grant because the user is gone too.
TEST_F (ScopeListingService, RootsAreKeptApartAndClearForgetsTheUserAndWhatIsInFlight)
{
    put ("personal", "mine.txt", 1);
    put ("shared", "ours.txt", 2);
    ASSERT_EQ (listNow (ScopeKey::personal()).outcome, Outcome::listed);
    ASSERT_EQ (listNow (ScopeKey::shared()).outcome, Outcome::listed);
    EXPECT_EQ (service->getKnownFiles (ScopeKey::personal()).count ("mine.txt"), 1u);
    EXPECT_EQ (service->getKnownFiles (ScopeKey::shared()).count ("ours.txt"), 1u);

    grants->invalidate ("personal", "read", "");
    const auto grantsAsked = standins.requestsTo ("/api/storage/sas").size();
    standins.addFault (R"({"path":"/api/storage/sas","delayMs":1000})");
    const LogReader log;
    bool deliveredAfterClear = false;
    // The grant delay keeps this listing in flight when clear() is called below.
    service->list (ScopeKey::personal(), [&] (const ScopeListingResult&) { deliveredAfterClear = true; });
    ASSERT_TRUE (pumpUntil ([&] { return standins.requestsTo ("/api/storage/sas").size() == grantsAsked + 1; }));

    service->clear();

    EXPECT_EQ (service->getPrefix (ScopeKey::personal()), "");
    EXPECT_EQ (service->getListingClient (ScopeKey::personal()), nullptr);
    EXPECT_TRUE (service->getKnownFiles (ScopeKey::shared()).empty());
    EXPECT_EQ (service->getListingSignature (ScopeKey::shared()), "");
    std::string url, prefix;
    EXPECT_FALSE (grants->tryGetCachedSasToken ("shared", "read", url, prefix)) << "the grants went too";

    ASSERT_TRUE (pumpUntil ([&] { return log.count ("dropped a result that a newer request replaced (scope=personal)") == 1; }));
    EXPECT_FALSE (deliveredAfterClear);

    const auto signedOut = listNow (ScopeKey::personal());
    EXPECT_EQ (signedOut.outcome, Outcome::grantError) << "no credentials after clear";
}

// list and check of the shared root are issued back to back while the grant is delayed. The check
// finds a listing of that root under way, answers unchanged without asking for a grant, and so
// arrives first.
TEST_F (ScopeListingService, ASharedPollDuringAListingOfTheRootLeavesItToThatListing)
{
    put ("shared", "s.txt", 1);
    const auto grantsAsked = standins.requestsTo ("/api/storage/sas").size();
    standins.addFault (R"({"path":"/api/storage/sas","delayMs":1000})");

    std::vector<Outcome> delivered;
    service->list (ScopeKey::shared(), [&] (const ScopeListingResult& r) { delivered.push_back (r.outcome); });
    service->check (ScopeKey::shared(), [&] (const ScopeListingResult& r) { delivered.push_back (r.outcome); });

    ASSERT_TRUE (pumpUntil ([&] { return delivered.size() == 2; }));
    EXPECT_EQ (delivered, (std::vector<Outcome> { Outcome::unchanged, Outcome::listed }));
    EXPECT_EQ (standins.requestsTo ("/api/storage/sas").size(), grantsAsked + 1) << "the poll asked for no grant";
    EXPECT_NE (service->getListingSignature (ScopeKey::shared()).find ("s.txt:1:"), std::string::npos);
}
