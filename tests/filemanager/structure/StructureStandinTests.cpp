// The structure commands against the storage emulator and the stand-in
// backend: folder markers, move and copy with conflicts and faults, QuickShare
// links with e-mails and revocation, and project deletion.

#include "FakeStructurePage.h"
#include "FolderCreation.h"
#include "HeldLane.h"
#include "JobGuard.h"
#include "LogReader.h"
#include "LoopbackHttpServer.h"
#include "MessagePump.h"
#include "MoveCopy.h"
#include "MoveTargetCheck.h"
#include "ProjectCommands.h"
#include "QuickShareCreation.h"
#include "QuickShareLinks.h"
#include "QuickShareTexts.h"
#include "StandinClient.h"
#include "TransferQueue.h"
#include "TempFolder.h"

#include <BackendBaseUrl.h>
#include <BlobContainerClient.h>
#include <BlockBlobClient.h>
#include <SasTokenManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>

namespace structurestandintests
{
using namespace structure;
using testsupport::pumpUntil;

class StructureCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (StandinClient::backendUrl().empty())
            GTEST_SKIP() << "needs the stand-ins (run through ctest)";

        standins.reset();
        backend::setBaseUrlForTesting (StandinClient::backendUrl());
        token = standins.issueToken ("google", R"({"email":"seed.user@example.test"})");
        ASSERT_FALSE (token.empty());

        // The commands read the provider string and token from the page's user, so every request
        // below is made as the seed user.
        page.user = FakePage::userWith ("google", token);
        client = std::make_shared<BackendClient>();
        // The grant manager wraps the same client, and its grants stay cached for the fixture's
        // life; later tests rely on a read grant fetched once being reused.
        grants = std::make_shared<SasTokenManager> (client);
        links = std::make_unique<QuickShareLinks> (page, client);
        // Each change of the link map bumps linkChanges; refreshLinks and the move tests wait on
        // this counter rather than on time.
        links->onLinksChanged = [this] { ++linkChanges; };
    }

    void TearDown() override
    {
        links.reset();
        grants.reset();
        client.reset();
        backend::setBaseUrlForTesting ({});
    }

    void upload (const std::string& path, const std::string& scope = "personal", int bytes = 16)
    {
        const auto grant = standins.grant ("google", token, scope, "write", path);
        auto blob = storage::BlockBlobClient::fromUrl (grant.sasUrl);
        ASSERT_TRUE (blob.ok()) << path;
        ASSERT_TRUE (temp.root.createDirectory());
        const auto file = temp.root.getChildFile ("upload.bin");
        // The true argument zero-fills the block, so content never varies and only the length
        // matters; the same local file is overwritten on each call.
        juce::MemoryBlock data (static_cast<size_t> (bytes), true);
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
        ASSERT_TRUE (blob.get().uploadFromFile (file, {}).ok()) << path;
    }

    /** The blob's size, or -1 when it does not exist. */
    std::int64_t sizeOf (const std::string& path, const std::string& scope = "personal")
    {
        // Through the container's grant: it reaches folder markers too.
        const auto grant = standins.grant ("google", token, scope, "read");
        // A container-wide read grant is used, so the blob name is the grant's prefix plus the
        // scope-relative path. A client that cannot be built returns -2, apart from -1 for a
        // missing blob. A folder marker reads as 0.
        auto container = storage::BlobContainerClient::fromUrl (grant.sasUrl);
        if (! container.ok())
            return -2;
        auto blob = container.get().getBlockBlobClient (grant.prefix + path);
        if (! blob.ok())
            return -2;
        const auto properties = blob.get().getProperties();
        return properties.ok() ? properties.get().sizeBytes : -1;
    }

    // Builds the item list the batch commands take, one object per path: not a folder, named after
    // its last slash. For example, "Beats/kick.wav" gives "kick.wav". A bare "x.wav" has no slash,
    // so fromLastOccurrenceOf returns it whole. Each DynamicObject is owned by the var that wraps
    // it.
    static juce::var items (std::initializer_list<const char*> paths)
    {
        juce::Array<juce::var> list;
        for (const auto* path : paths)
        {
            auto* item = new juce::DynamicObject();
            item->setProperty ("blobPath", path);
            item->setProperty ("isFolder", false);
            item->setProperty ("itemName", juce::String (path).fromLastOccurrenceOf ("/", false, false));
            list.add (juce::var (item));
        }
        return list;
    }

    // Pumps messages until the latest status equals the text. On a timeout, every status shown so
    // far becomes a failure line, so the log tells which path the command took instead.
    bool waitForStatus (const juce::String& text)
    {
        const bool seen = pumpUntil ([&] { return page.lastStatus() == text; });
        if (! seen)
            for (const auto& shown : page.statusTexts)
                ADD_FAILURE() << "status: " << shown;
        return seen;
    }

    // Creates a read link straight through the client, bypassing QuickShareCreation and the page's
    // link map. It returns an empty token when the backend refuses, since `created` then stays
    // default-built and the error is recorded as a failure.
    std::string shareFolder (const std::string& path)
    {
        BackendClient::QuickShareResponse created;
        bool done = false;
        client->createQuickShare ("google", token, path, "read",
                                  [&] (const BackendClient::QuickShareResponse& r) { created = r; done = true; },
                                  [&] (const BackendClient::ErrorResponse& e) { ADD_FAILURE() << e.message; done = true; });
        EXPECT_TRUE (pumpUntil ([&] { return done; }));
        return created.token;
    }

    // Returns true only once the refresh has fired onLinksChanged at least once more than before
    // the call, so a stale map cannot pass.
    bool refreshLinks()
    {
        const auto before = linkChanges;
        links->refreshQuickShares();
        return pumpUntil ([&] { return linkChanges > before; });
    }

    /** Nothing was revoked or moved: the shared Mix/a.wav is where it was and Mix's link still works. */
    void expectMixUntouched (const std::string& mixToken)
    {
        testsupport::pumpFor (std::chrono::milliseconds (200));
        EXPECT_EQ (standins.requestsTo ("/api/quickshare/revoke").size(), 0);
        EXPECT_EQ (standins.requestsTo ("/api/storage/move").size(), 0);
        EXPECT_EQ (sizeOf ("Mix/a.wav", "shared"), 16);
        // Re-reading the backend's list, rather than trusting the page's map, shows whether the
        // link survived on the server.
        ASSERT_TRUE (refreshLinks());
        EXPECT_EQ (links->getQuickShareToken ("Mix"), mixToken) << "the link still works";
    }

    StandinClient standins;
    std::string token;
    testsupport::TempFolder temp;
    FakeStructurePage page;
    std::shared_ptr<BackendClient> client;
    std::shared_ptr<SasTokenManager> grants;
    std::unique_ptr<QuickShareLinks> links;
    int linkChanges = 0;
};

//==============================================================================
TEST_F (StructureCommands, CreateSubfolderWritesTheMarker)
{
    // The dialog path and the direct createFolder calls below share one FolderCreation, so the
    // read grant cached by the first creation serves the later duplicate checks.
    FolderCreation folders (page, grants);

    folders.showCreateSubfolderDialog ("", ScopeKey::personal());
    // Button 1 confirms the dialog. The padded name comes back as "Drums" in the status, so it is
    // trimmed before it is checked or written.
    page.dialogs.answer ("Create Subfolder", 1, { { "folderName", "  Drums " } });
    ASSERT_TRUE (waitForStatus ("Created folder: Drums"));
    // A folder is a zero-byte blob whose name ends in "/", so the marker reads as size 0.
    EXPECT_EQ (sizeOf ("Drums/"), 0);
    // Exactly one reload, of the personal scope alone, and the last broadcast names the same
    // scope; the shared scope is left alone.
    EXPECT_EQ (page.reloads, (std::vector<ScopeSet> { ScopeSet::of (ScopeKey::personal()) }));
    EXPECT_EQ (page.broadcasts.back(), ScopeSet::of (ScopeKey::personal()));

    // Beats exists only through a file under it: not a duplicate.
    upload ("Beats/kick.wav");
    // Without this clear, the status left by the first creation would satisfy the next wait at
    // once.
    page.statusTexts.clear();
    // The parent "Beats" has no marker of its own, yet the marker is written beneath it.
    folders.createFolder ("Drums", "Beats", ScopeKey::personal());
    ASSERT_TRUE (waitForStatus ("Created folder: Drums"));
    EXPECT_EQ (sizeOf ("Beats/Drums/"), 0);

    // The root already holds a "Drums/" marker, so this attempt ends in the duplicate status and
    // its message box instead of a write.
    folders.createFolder ("Drums", "", ScopeKey::personal());
    ASSERT_TRUE (waitForStatus ("Duplicate folder"));
    EXPECT_EQ (page.messages().back(), "Duplicate Folder|A folder with this name already exists.");
}

TEST_F (StructureCommands, RefusedFolderNamesNeverReachTheService)
{
    FolderCreation folders (page, grants);
    // Six refused shapes: forward and back slashes, a double dot, a control character, a
    // 256-character name, and a name with an embedded multi-byte sequence.
    for (const auto& name : { juce::String ("a/b"), juce::String ("a\\b"), juce::String ("a..b"), juce::String ("x\x01y"),
                              juce::String::repeatedString ("n", 256), juce::String::fromUTF8 ("a\xe2\x80\xae" "b") })
        folders.createFolder (name, "", ScopeKey::personal());

    // A fixed pause gives any request time to appear, since a refusal that works sends nothing to
    // wait on.
    testsupport::pumpFor (std::chrono::milliseconds (300));
    EXPECT_EQ (page.messages().size(), 6u);
    for (const auto& message : page.messages())
        EXPECT_TRUE (message.startsWith ("Invalid Name|")) << message;
    // No grant was asked for, so every name was refused before any network call.
    EXPECT_EQ (standins.requestsTo ("/api/storage/sas").size(), 0);
}

TEST_F (StructureCommands, EveryFailedCreationReplacesTheCreatingLabel)
{
    // A grant the service hands out for writing that only lets the holder read.
    const auto readOnly = [&]
    {
        // Takes a real read grant and turns it into a fault that makes the next grant request
        // return that URL labelled "write". The backend step then succeeds and the marker upload
        // fails in storage.
        const auto grant = standins.grant ("google", token, "personal", "read");
        auto* body = new juce::DynamicObject();
        body->setProperty ("sasUrl", juce::String (grant.sasUrl));
        body->setProperty ("prefix", juce::String (grant.prefix));
        body->setProperty ("containerName", juce::String (grant.containerName));
        body->setProperty ("permissions", "write");
        body->setProperty ("expiresAt", juce::String (grant.expiresAt));
        // A fault is a JSON object naming the path, the status to answer and the body; it goes to
        // addFault as text.
        auto* fault = new juce::DynamicObject();
        fault->setProperty ("path", "/api/storage/sas");
        fault->setProperty ("status", 200);
        fault->setProperty ("body", juce::var (body));
        return juce::JSON::toString (juce::var (fault), true).toStdString();
    }();
    // Short enough without the scope's prefix, too long with it.
    const auto deep = juce::StringArray { juce::String::repeatedString ("p", 200), juce::String::repeatedString ("q", 200),
                                          juce::String::repeatedString ("r", 200), juce::String::repeatedString ("s", 200) }
                          .joinIntoString ("/");

    // readGrantCached fetches a read grant first. The duplicate check then needs no grant request,
    // so a 500 fault on the grant path meets the write grant's request. status is the label
    // expected after the failure, and box is the prefix of the message shown.
    struct Case
    {
        const char* what;
        bool readGrantCached;
        std::string fault;
        juce::String name, parent, status, box;
    };
    // The last case joins four runs of 200 letters with three slashes into an 803-character
    // parent. A 215-character name adds one slash, so the path reaches 1019 characters before the
    // scope's prefix, which the existing note says tips it over.
    const Case cases[] {
        { "read grant refused", false, R"({"path":"/api/storage/sas","status":500})", "Drums", "",
          "Failed to get read permission", "Error|Failed to get storage permission: " },
        { "write grant refused", true, R"({"path":"/api/storage/sas","status":500})", "Drums", "",
          "Failed to get write permission", "Error|Failed to get storage write permission. Please try again." },
        { "marker write refused", true, readOnly, "Drums", "",
          "Create folder failed", "Create Failed|An error occurred while creating the folder. Please try again." },
        { "too long with the prefix", false, {}, juce::String::repeatedString ("n", 215), deep,
          "Create folder failed", "Invalid Name|Folder name is too long for this folder." },
    };

    for (const auto& c : cases)
    {
        // A fresh page and a fresh grant manager for each case, so labels, messages and cached
        // grants from one case cannot satisfy the next.
        FakeStructurePage casePage;
        casePage.user = page.user;
        auto caseGrants = std::make_shared<SasTokenManager> (client);
        if (c.readGrantCached)
        {
            bool cached = false;
            // The empty path asks for a grant over the whole scope; the call is pumped until
            // either callback fires.
            caseGrants->getSasToken (casePage.user, "personal", "read", "",
                                     [&] (const std::string&, const std::string&) { cached = true; },
                                     [&] (const std::string& e) { ADD_FAILURE() << c.what << ": " << e; cached = true; });
            ASSERT_TRUE (pumpUntil ([&] { return cached; })) << c.what;
        }
        // The last case has no fault; it fails on length alone.
        if (! c.fault.empty())
            standins.addFault (c.fault);

        FolderCreation folders (casePage, caseGrants);
        folders.createFolder (c.name, c.parent, ScopeKey::personal());
        // The label is checked before any pumping, so createFolder sets it at once and once only.
        EXPECT_EQ (casePage.labelTexts, juce::StringArray ("Creating folder " + c.name + "...")) << c.what;
        ASSERT_TRUE (pumpUntil ([&] { return ! casePage.messages().empty(); })) << c.what;
        EXPECT_TRUE (casePage.messages()[0].startsWith (c.box)) << c.what << ": " << casePage.messages()[0];
        // The status left behind is the failure text, so each failure replaces the "Creating
        // folder" label.
        EXPECT_EQ (casePage.shownText, c.status) << c.what;
        // Only root-level names are checked for a missing marker; the deep case's path is not
        // looked up.
        if (c.parent.isEmpty())
        {
            EXPECT_EQ (sizeOf (c.name.toStdString() + "/"), -1) << c.what;
        }
    }
}

// Every job of the folder-creation kind throws while this guard lives, both the duplicate check
// and the marker write.
TEST_F (StructureCommands, ACreationWhoseJobsThrowEndsInItsFailure)
{
    // The check that throws counts as no marker; the write that throws is the failure.
    const jobguard::ScopedThrowForTests throws (jobguard::Kind::folderCreation, [] { throw std::runtime_error ("no handle left"); });
    // The log reader is made before the creation, so it captures both lines whose order is checked
    // below.
    testsupport::LogReader log;
    FolderCreation folders (page, grants);
    folders.createFolder ("Drums", "", ScopeKey::personal());
    ASSERT_TRUE (waitForStatus ("Create folder failed"));
    EXPECT_EQ (page.messages().back(), "Create Failed|An error occurred while creating the folder. Please try again.");
    EXPECT_TRUE (log.containsInOrder ({ "Create folder duplicate check failed: no handle left",
                                        "Create folder failed: no handle left" }));
    // Neither the failed check nor the failed write left a marker.
    EXPECT_EQ (sizeOf ("Drums/"), -1);
}

TEST_F (StructureCommands, TheMarkerIsWrittenWhileEveryUploadLaneIsBusy)
{
    // Uploads may hold their lane for minutes; a new folder must not wait behind them.
    HeldLane uploads (TransferQueue::forUploads());
    // hold returns true once the upload lanes are taken; the lanes stay held until `uploads` goes
    // out of scope at the end of the test.
    ASSERT_TRUE (uploads.hold());

    FolderCreation folders (page, grants);
    folders.createFolder ("Drums", "", ScopeKey::personal());
    ASSERT_TRUE (waitForStatus ("Created folder: Drums"));
    EXPECT_EQ (sizeOf ("Drums/"), 0);
}

TEST_F (StructureCommands, ACreationGoneWhileItsCheckWaitsForTheLaneShowsNothingOfTheCheck)
{
    // Made once: the second check would find the folder taken, and the read
    // grant is cached, so that check is queued inside the call.
    auto folders = std::make_unique<FolderCreation> (page, grants);
    // The first creation writes the marker and caches the read grant.
    folders->createFolder ("Drums", "", ScopeKey::personal());
    ASSERT_TRUE (waitForStatus ("Created folder: Drums"));

    // Holding the check lane leaves the second creation's duplicate check waiting in the queue.
    HeldLane checks (TransferQueue::forChecks());
    ASSERT_TRUE (checks.hold());
    folders->createFolder ("Drums", "", ScopeKey::personal());
    // The snapshot is taken right after the call, before the FolderCreation is destroyed, so any
    // later status would differ from it.
    const auto statuses = page.statusTexts;
    folders.reset();

    // Releasing the waiting check lets it run after its owner is gone. It would find "Drums"
    // taken, yet it adds no status and no message.
    ASSERT_TRUE (checks.runWhatWaited());
    EXPECT_EQ (page.statusTexts, statuses);
    EXPECT_TRUE (page.messages().empty()) << page.messages().front();
}

//==============================================================================
TEST_F (StructureCommands, MoveConflictAnsweredKeepBothSendsKeepBoth)
{
    // Both files are 16 bytes, so a size alone cannot show which copy ended up where.
    upload ("a.wav");
    upload ("Dest/a.wav");
    MoveCopy mover (page, client, links.get());

    // The arguments are the source path, its isFolder flag, the destination folder, and the source
    // and target scopes.
    mover.moveItem ("a.wav", false, "Dest", ScopeKey::personal(), ScopeKey::personal());
    ASSERT_TRUE (pumpUntil ([&] { return page.dialogs.find ("File Exists") != nullptr; }));
    EXPECT_TRUE (page.dialogs.find ("File Exists")->message.endsWith ("\n\nWhat would you like to do?"));

    // Button 2 is Keep Both, which makes the mover send the move again with that resolution.
    page.dialogs.answer ("File Exists", 2);
    ASSERT_TRUE (waitForStatus ("Moved: a.wav"));

    // Two requests: the first has no resolution and meets the conflict, and the retry carries
    // "keepBoth".
    const auto requests = standins.requestsTo ("/api/storage/move");
    ASSERT_EQ (requests.size(), 2);
    EXPECT_FALSE (requests[0]["body"].toString().contains ("conflictResolution"));
    EXPECT_EQ (juce::JSON::parse (requests[1]["body"].toString())["conflictResolution"].toString(), "keepBoth");
    // Keep Both stores the moved file under a numbered name beside the existing one, and the
    // source is gone.
    EXPECT_EQ (sizeOf ("Dest/a (1).wav"), 16);
    EXPECT_EQ (sizeOf ("a.wav"), -1);
    EXPECT_FALSE (page.quotaChanges.empty());   // the answer carried the quota
}

TEST_F (StructureCommands, SecondConflictEndsAsFailureWithoutNewDialog)
{
    upload ("a.wav");
    upload ("Dest/a.wav");
    MoveCopy mover (page, client, links.get());
    // The server's wording shows without the characters that would reorder or hide it.
    standins.addFault (R"({"path":"/api/storage/copy","status":409,"body":{"error":"Conflict","message":"a.wav\u202e\u0007 is taken"}})");
    mover.copyItem ("a.wav", false, "Dest", ScopeKey::personal(), ScopeKey::personal());
    ASSERT_TRUE (pumpUntil ([&] { return page.dialogs.find ("File Exists") != nullptr; }));
    // The dialog shows the server's message with the unsafe characters removed, followed by two
    // newlines and the question.
    EXPECT_EQ (page.dialogs.find ("File Exists")->message, "a.wav is taken\n\nWhat would you like to do?");

    // The retry meets a second 409. The mover reports failure instead of asking again, so the
    // dialog count stays at one.
    standins.addFault (R"({"path":"/api/storage/copy","status":409,"body":{"error":"Conflict","message":"taken"}})");
    // Button 1 is Replace.
    page.dialogs.answer ("File Exists", 1);
    ASSERT_TRUE (waitForStatus ("Copy failed"));
    EXPECT_EQ (page.dialogs.requests.size(), 1u);
    // The progress bar is hidden once the copy ends in failure.
    EXPECT_FALSE (page.progressVisible);
}

TEST_F (StructureCommands, BatchCopyWithOneFailureShowsTheSummary)
{
    upload ("x.wav");
    upload ("y.wav");
    MoveCopy mover (page, client, links.get());

    // The middle path was never uploaded, so only its copy fails and the batch goes on to the
    // third item.
    mover.batchCopyItems (items ({ "x.wav", "missing.wav", "y.wav" }), "Dest", ScopeKey::personal(), ScopeKey::personal());
    ASSERT_TRUE (waitForStatus ("2/3 items copied"));

    const auto& summary = page.dialogs.requests.back();
    EXPECT_EQ (summary.title, "Batch Copy Complete (with errors)");
    // The summary lists the copied names, then the failed ones, each group headed by its count;
    // the warning icon marks the partial failure.
    EXPECT_EQ (summary.message, "Copied (2):\nx.wav\ny.wav\n\nFailed (1):\nmissing.wav\n");
    EXPECT_EQ (summary.icon, ui::DialogService::Icon::warning);
    EXPECT_EQ (sizeOf ("Dest/x.wav"), 16);
    EXPECT_EQ (sizeOf ("Dest/y.wav"), 16);
    // The label is left on the last item tried, and its counter counts attempts, failures
    // included.
    EXPECT_EQ (page.lastLabel(), "Copying 3/3: y.wav...");
    EXPECT_EQ (page.progress.back(), 1.0);
    // The batch asks no conflict questions; every copy request carries "keepBoth".
    for (const auto& request : standins.requestsTo ("/api/storage/copy"))
        EXPECT_EQ (juce::JSON::parse (request["body"].toString())["conflictResolution"].toString(), "keepBoth");
}

TEST_F (StructureCommands, BatchEndsQuietlyWhenThePageGoes)
{
    upload ("x.wav");
    upload ("y.wav");
    // The first copy's answer is delayed 400 ms, so the mover is destroyed while that request is
    // still in flight.
    standins.addFault (R"({"path":"/api/storage/copy","delayMs":400})");
    {
        MoveCopy mover (page, client, links.get());
        mover.batchCopyItems (items ({ "x.wav", "y.wav" }), "Dest", ScopeKey::personal(), ScopeKey::personal());
    }
    // 1200 ms covers the delayed answer and the time any second request would need.
    testsupport::pumpFor (std::chrono::milliseconds (1200));
    EXPECT_EQ (standins.requestsTo ("/api/storage/copy").size(), 1);   // the second item was never sent
    EXPECT_TRUE (page.dialogs.requests.empty());
}

TEST_F (StructureCommands, AnswersWithoutQuotaOrSuccess)
{
    upload ("a.wav");
    upload ("b.wav");
    MoveCopy mover (page, client, links.get());

    // A success body without quota figures counts as success; the known quota stays unchanged.
    standins.addFault (R"({"path":"/api/storage/move","status":200,"body":{"success":true}})");
    mover.moveItem ("a.wav", false, "Dest", ScopeKey::personal(), ScopeKey::personal());
    ASSERT_TRUE (waitForStatus ("Moved: a.wav"));
    EXPECT_TRUE (page.quotaChanges.empty());   // no figures: the known ones stay

    // A 200 whose body says success is false is treated as a failure; no reload is broadcast for
    // it.
    standins.addFault (R"({"path":"/api/storage/move","status":200,"body":{"success":false}})");
    mover.moveItem ("b.wav", false, "Dest", ScopeKey::personal(), ScopeKey::personal());
    ASSERT_TRUE (waitForStatus ("Move failed"));
    EXPECT_TRUE (page.quotaChanges.empty());
    // The page is new for each test, so the single broadcast came from the first move.
    EXPECT_TRUE (page.broadcasts.size() == 1u);   // only the first move reloaded
}

TEST_F (StructureCommands, CopyRefusedForQuotaShowsTheBox)
{
    upload ("a.wav");
    // A 403 with a message makes the refusal show in a "Copy Failed" box that quotes the server's
    // wording.
    standins.addFault (R"({"path":"/api/storage/copy","status":403,"body":{"message":"Not enough storage left"}})");
    MoveCopy mover (page, client, links.get());
    mover.copyItem ("a.wav", false, "Dest", ScopeKey::personal(), ScopeKey::personal());
    ASSERT_TRUE (waitForStatus ("Copy failed"));
    EXPECT_TRUE (page.messages().back().startsWith ("Copy Failed|")) << page.messages().back();
    EXPECT_TRUE (page.messages().back().contains ("Not enough storage left")) << page.messages().back();
}

//==============================================================================
TEST_F (StructureCommands, QuickShareLinkGoesToTheClipboardAndByMail)
{
    upload ("Mix/a.wav", "shared");
    page.now = juce::Time::currentTimeMillis();   // the stand-in's links live 24 hours from its clock
    std::vector<juce::String> clipboard;
    // The clipboard is replaced by a callback that records each copied text.
    QuickShareCreation sharing (page, client, *links, [&] (const juce::String& text) { clipboard.push_back (text); });

    // The permission string picks the dialog title: "readwrite" gives "Read & Write". The form has
    // a single email field.
    sharing.showQuickShareDialog ("Mix", "Mix", "readwrite", false);
    const auto* form = page.dialogs.find ("QuickShare (Read & Write)");
    ASSERT_NE (form, nullptr);
    ASSERT_EQ (form->form.textFields.size(), 1u);
    EXPECT_EQ (form->form.textFields[0].name, "email");

    // Button 2 sends and copies. The list is split on semicolons, trimmed, and empty entries are
    // dropped, so two recipients are counted.
    page.dialogs.answer ("QuickShare (Read & Write)", 2, { { "email", " one@example.test ;; two@example.test " } });
    ASSERT_TRUE (waitForStatus ("QuickShare link sent to 2 recipient(s) and copied"));
    EXPECT_EQ (page.lastLabel(), "Creating QuickShare link...");
    ASSERT_EQ (clipboard.size(), 1u);
    // The copied link is the backend's base URL followed by "/quickshare/" and the link's own
    // part.
    EXPECT_TRUE (clipboard[0].startsWith (juce::String (StandinClient::backendUrl()) + "/quickshare/"));
    // 24 hours less the time the answer took: the hours are truncated.
    const auto box = page.messages().back();
    EXPECT_TRUE (box.startsWith ("QuickShare Link Created|A Read & Write link has been sent to one@example.test, "
                                 "two@example.test and copied to your clipboard.\n\nThe link and share will expire in 2"))
        << box;
    EXPECT_TRUE (box.endsWith ("3 hours.") || box.endsWith ("4 hours.")) << box;

    const auto mails = standins.get ("/__test/emails").json()["emails"];
    ASSERT_EQ (mails.size(), 2);
    // Sent all at once: either may arrive first.
    const std::set<juce::String> to { mails[0]["to"].toString(), mails[1]["to"].toString() };
    EXPECT_EQ (to, (std::set<juce::String> { "one@example.test", "two@example.test" }));

    // After creation the link appears in the page's map with its permission, without an explicit
    // refresh here.
    ASSERT_TRUE (pumpUntil ([&] { return links->hasActiveQuickShare ("Mix"); }));
    const auto link = links->find ("Mix");
    ASSERT_TRUE (link.has_value());
    EXPECT_EQ (link->permissions, "readwrite");

    // The countdown under the test clock, to expiry.
    const auto expiry = quicksharetexts::parseExpiry (link->expiresAt);
    // With 90 minutes left, the countdown reads minutes and seconds as "90:00", one second later
    // "89:59", and exactly at expiry "0:00".
    page.now = expiry - 90 * 60'000;
    EXPECT_EQ (links->getQuickShareTimeRemaining ("Mix"), "90:00");
    page.now += 1000;
    EXPECT_EQ (links->getQuickShareTimeRemaining ("Mix"), "89:59");
    page.now = expiry;
    EXPECT_EQ (links->getQuickShareTimeRemaining ("Mix"), "0:00");
}

TEST_F (StructureCommands, OneFailedMailOfTwo)
{
    upload ("Mix/a.wav", "shared");
    std::vector<juce::String> clipboard;
    QuickShareCreation sharing (page, client, *links, [&] (const juce::String& text) { clipboard.push_back (text); });
    // Without a count, the fault answers a single send-email request, so one of the two mails
    // fails.
    standins.addFault (R"({"path":"/api/quickshare/send-email","status":500})");

    sharing.showQuickShareDialog ("Mix", "Mix", "read", false);
    page.dialogs.answer ("QuickShare (Read Only)", 2, { { "email", "one@example.test;two@example.test" } });
    // A partial send still copies the link, and both the status and the box give the count as 1 of
    // 2.
    ASSERT_TRUE (waitForStatus ("Link sent to 1 of 2 recipients and copied"));
    EXPECT_EQ (clipboard.size(), 1u);
    EXPECT_TRUE (page.messages().back().startsWith ("QuickShare Link Created|A Read Only link was sent to 1 of 2 recipients"));
    EXPECT_EQ (page.dialogs.requests.back().icon, ui::DialogService::Icon::warning);
}

TEST_F (StructureCommands, ARefusedLinkAndMailsThatAllFail)
{
    upload ("Mix/a.wav", "shared");
    std::vector<juce::String> clipboard;
    QuickShareCreation sharing (page, client, *links, [&] (const juce::String& text) { clipboard.push_back (text); });

    // The backend refuses the link: nothing is copied or listed, and its
    // reason shows without the characters that would reorder or hide it.
    standins.addFault (R"({"path":"/api/quickshare/create","status":500,"body":{"error":"Links are off\u202e\u0007 today"}})");
    // Button 1 creates and copies the link without sending mail.
    sharing.showQuickShareDialog ("Mix", "Mix", "read", false);
    page.dialogs.answer ("QuickShare (Read Only)", 1);
    ASSERT_TRUE (waitForStatus ("QuickShare failed"));
    // The server's reason is quoted with the unsafe characters removed, after the fixed "Failed to
    // create QuickShare link: " text.
    EXPECT_EQ (page.messages().back(), "QuickShare Failed|Failed to create QuickShare link: Links are off today");
    EXPECT_TRUE (clipboard.empty());
    // No list refresh follows a refused link, so the map is left as it was.
    EXPECT_EQ (standins.requestsTo ("/api/quickshare/list").size(), 0);

    // Every mail fails: the link is made and copied all the same.
    standins.addFault (R"({"path":"/api/quickshare/send-email","status":500,"count":2})");
    sharing.showQuickShareDialog ("Mix", "Mix", "read", false);
    page.dialogs.answer ("QuickShare (Read Only)", 2, { { "email", "one@example.test;two@example.test" } });
    // The link was created and copied even though both mails failed; the status names the failed
    // send.
    ASSERT_TRUE (waitForStatus ("Link copied (email send failed)"));
    EXPECT_EQ (clipboard.size(), 1u);
    const auto box = page.messages().back();
    EXPECT_TRUE (box.startsWith ("QuickShare Link Created|The Read Only link was copied to your clipboard, but the email(s) "
                                 "could not be sent.\n\nThe link and share will expire ")) << box;
    EXPECT_EQ (page.dialogs.requests.back().icon, ui::DialogService::Icon::warning);
    EXPECT_EQ (standins.get ("/__test/emails").json()["emails"].size(), 0);
}

TEST_F (StructureCommands, InvalidRecipientsCreateNothing)
{
    upload ("Mix/a.wav", "shared");
    std::vector<juce::String> clipboard;
    QuickShareCreation sharing (page, client, *links, [&] (const juce::String& text) { clipboard.push_back (text); });

    sharing.showQuickShareDialog ("Mix", "Mix", "read", false);
    // The check runs before any request and names only the bad entries, one per line. The valid
    // address is left out of the box.
    page.dialogs.answer ("QuickShare (Read Only)", 2, { { "email", "fine@example.test; nodot@host; no.at.sign" } });
    // The box is checked without pumping, so the validation runs inside the answer.
    EXPECT_EQ (page.messages().back(), "Invalid Email|The following email addresses are invalid:\nnodot@host\nno.at.sign");
    testsupport::pumpFor (std::chrono::milliseconds (200));
    // One bad address blocks the whole send: no link is created for the valid one.
    EXPECT_EQ (standins.requestsTo ("/api/quickshare/create").size(), 0);
    EXPECT_TRUE (clipboard.empty());

    // "Send & Copy Link" with nobody to send to copies only.
    sharing.showQuickShareDialog ("Mix", "Mix", "read", false);
    // A blank field with button 2 copies the link and sends no mail.
    page.dialogs.answer ("QuickShare (Read Only)", 2, { { "email", "  " } });
    ASSERT_TRUE (waitForStatus ("QuickShare link copied to clipboard"));
    EXPECT_EQ (clipboard.size(), 1u);
    EXPECT_EQ (standins.get ("/__test/emails").json()["emails"].size(), 0);
}

TEST_F (StructureCommands, CancellingALink)
{
    upload ("Mix/a.wav", "shared");
    // The link is made behind the page's back, so the map learns of it only through the refresh.
    const auto shareToken = shareFolder ("Mix");
    ASSERT_TRUE (refreshLinks());
    ASSERT_EQ (links->getQuickShareToken ("Mix"), shareToken);

    links->confirmCancelQuickShare ("Mix", "Mix");
    // Button 1 confirms the cancellation, which sends a revocation for the folder's current token.
    page.dialogs.answer ("Cancel QuickShare", 1);
    ASSERT_TRUE (waitForStatus ("QuickShare cancelled"));
    ASSERT_TRUE (pumpUntil ([&] { return ! links->hasActiveQuickShare ("Mix"); }));
    const auto revoked = standins.requestsTo ("/api/quickshare/revoke");
    ASSERT_EQ (revoked.size(), 1);
    // The revocation names the link by its token in the request body.
    EXPECT_EQ (juce::JSON::parse (revoked[0]["body"].toString())["token"].toString(), juce::String (shareToken));

    // A 2xx that says it did not cancel is a failure.
    const auto second = shareFolder ("Mix");
    // The map must hold the new token before cancelling, or the revocation would have no token to
    // send.
    ASSERT_TRUE (refreshLinks());
    // A 200 with success false is reported as a failed cancel, and the link stays active in the
    // map.
    standins.addFault (R"({"path":"/api/quickshare/revoke","status":200,"body":{"success":false}})");
    links->confirmCancelQuickShare ("Mix", "Mix");
    page.dialogs.answer ("Cancel QuickShare", 1);
    ASSERT_TRUE (waitForStatus ("Failed to cancel QuickShare"));
    EXPECT_TRUE (links->hasActiveQuickShare ("Mix"));
}

/** Tokens of the revocations the client sent after the first `from`
    entries of the stand-in's log and before its first move request. */
struct RevocationsBeforeMove
{
    // Tokens of the revocations logged before the first move request.
    std::set<juce::String> tokens;
    // True once a move request was found after the starting index.
    bool moveSent = false;
};

static RevocationsBeforeMove revocationsBeforeMove (StandinClient& standins, int from)
{
    RevocationsBeforeMove seen;
    const auto log = standins.get ("/__test/requests").json()["requests"];
    for (int i = from; i < log.size() && ! seen.moveSent; ++i)
    {
        const auto path = log[i]["path"].toString();
        seen.moveSent = path == "/api/storage/move";
        if (path == "/api/quickshare/revoke")
            seen.tokens.insert (juce::JSON::parse (log[i]["body"].toString())["token"].toString());
    }
    return seen;
}

static int loggedRequests (StandinClient& standins)
{
    return standins.get ("/__test/requests").json()["requests"].size();
}

TEST_F (StructureCommands, MovingASharedFolderRevokesItsLinksFirst)
{
    // The stand-in leaves links alone on a move: whatever is revoked here,
    // the client revoked.
    standins.configure (R"({"endSharesWithFolder":false})");
    upload ("Mix/a.wav", "shared");
    upload ("Mix/Sub/b.wav", "shared");
    upload ("Mixes/c.wav", "shared");
    MoveCopy mover (page, client, links.get());
    // The target check looks at the destination's names through a storage read grant before
    // anything is sent to the move endpoint.
    mover.setTargetCheck (moveTargetCheckThrough (grants));

    // A revocation that fails stops the move, and says why.
    const auto mixToken = shareFolder ("Mix");
    // The first revocation answers 500, so the move stops before any move request and quotes the
    // service's message.
    standins.addFault (R"({"path":"/api/quickshare/revoke","status":500,"body":{"message":"Share service unavailable"}})");
    mover.moveItem ("Mix", true, "Archive", ScopeKey::shared(), ScopeKey::shared());
    ASSERT_TRUE (waitForStatus ("Move failed"));
    EXPECT_TRUE (page.messages().back().startsWith ("Move Failed|"));
    EXPECT_TRUE (page.messages().back().contains ("Share service unavailable")) << page.messages().back();
    EXPECT_EQ (standins.requestsTo ("/api/storage/move").size(), 0);
    ASSERT_TRUE (pumpUntil ([&] { return linkChanges > 0; })) << "the map is read again after the failure";

    // Links the page's map does not hold are found all the same: the
    // backend's list is read before the revocation.
    const auto subToken = shareFolder ("Mix/Sub");
    // "Mixes" starts with the same letters as "Mix" but is not under "Mix/", so it must be left
    // alone.
    const auto siblingToken = shareFolder ("Mixes");
    // With the map emptied, the links at and under Mix can be found only from the backend's list.
    links->clear();
    const auto before = loggedRequests (standins);

    mover.moveItem ("Mix", true, "Archive", ScopeKey::shared(), ScopeKey::shared());
    ASSERT_TRUE (waitForStatus ("Moved: Mix"));

    const auto seen = revocationsBeforeMove (standins, before);
    EXPECT_TRUE (seen.moveSent);
    // The scan stops at the move request, so only revocations sent ahead of it count.
    EXPECT_EQ (seen.tokens, (std::set<juce::String> { mixToken, subToken })) << "each before the move, the sibling's never";
    ASSERT_TRUE (refreshLinks());
    EXPECT_FALSE (links->hasActiveQuickShare ("Mix"));
    EXPECT_FALSE (links->hasActiveQuickShare ("Mix/Sub"));
    EXPECT_EQ (links->getQuickShareToken ("Mixes"), siblingToken);
}

TEST_F (StructureCommands, ASharedFolderMoveKeepsItsLinksUntilTheConflictIsAnswered)
{
    standins.configure (R"({"endSharesWithFolder":false})");
    upload ("Mix/a.wav", "shared");
    // "Archive/Mix" already exists, so moving Mix into Archive asks the conflict question.
    upload ("Archive/Mix/old.wav", "shared");
    const auto mixToken = shareFolder ("Mix");
    MoveCopy mover (page, client, links.get());
    mover.setTargetCheck (moveTargetCheckThrough (grants));
    // The page keeps every dialog it was asked to show, so questions are counted rather than
    // looked up by title.
    const auto conflictQuestions = [&]
    {
        return std::count_if (page.dialogs.requests.begin(), page.dialogs.requests.end(),
                              [] (const auto& r) { return r.title == "File Exists"; });
    };

    // Cancel: nothing moved, nothing revoked.
    mover.moveItem ("Mix", true, "Archive", ScopeKey::shared(), ScopeKey::shared());
    ASSERT_TRUE (pumpUntil ([&] { return conflictQuestions() == 1; }));
    // Button 0 cancels the move; the folder and its link must come through untouched.
    page.dialogs.answer ("File Exists", 0);
    ASSERT_TRUE (waitForStatus ("Move cancelled"));
    expectMixUntouched (mixToken);

    // Keep Both: the move goes ahead, so the link goes first.
    const auto before = loggedRequests (standins);
    mover.moveItem ("Mix", true, "Archive", ScopeKey::shared(), ScopeKey::shared());
    ASSERT_TRUE (pumpUntil ([&] { return conflictQuestions() == 2; }));
    // Button 2 is Keep Both; the move goes ahead under a numbered name, so Mix's link is revoked
    // before it.
    page.dialogs.answer ("File Exists", 2);
    ASSERT_TRUE (waitForStatus ("Moved: Mix"));

    const auto seen = revocationsBeforeMove (standins, before);
    EXPECT_TRUE (seen.moveSent);
    EXPECT_EQ (seen.tokens, (std::set<juce::String> { mixToken }));
    const auto moves = standins.requestsTo ("/api/storage/move");
    // The target check found the conflict before anything was sent, so a single move request
    // carries the answer.
    ASSERT_EQ (moves.size(), 1);
    EXPECT_EQ (juce::JSON::parse (moves[0]["body"].toString())["conflictResolution"].toString(), "keepBoth");
    // The moved folder lands beside the old one as "Mix (1)".
    EXPECT_EQ (sizeOf ("Archive/Mix (1)/a.wav", "shared"), 16);
    ASSERT_TRUE (refreshLinks());
    EXPECT_FALSE (links->hasActiveQuickShare ("Mix"));
}

TEST_F (StructureCommands, ASharedFolderMoveWhoseTargetCannotBeCheckedMovesAndRevokesNothing)
{
    using backendtests::LoopbackHttpServer;
    standins.configure (R"({"endSharesWithFolder":false})");
    upload ("Mix/a.wav", "shared");
    const auto mixToken = shareFolder ("Mix");

    // A store that answers every request with 503.
    LoopbackHttpServer busy ([] (const LoopbackHttpServer::Request&)
    {
        // Answers every request with 503 and an empty body, so any look at storage through this
        // server fails.
        return LoopbackHttpServer::Reply { LoopbackHttpServer::Action::answer, 503, {} };
    });
    // The forged grant carries an expiry an hour ahead in ISO 8601 form.
    const auto expires = (juce::Time::getCurrentTime() + juce::RelativeTime::hours (1)).toISO8601 (true).toStdString();

    struct Case { const char* what; std::string fault; bool lookThrows; const char* reason; };
    // Three ways the look can fail: the grant request refused with a message, a grant pointing at
    // the busy server so storage answers 503, and the check job throwing.
    const Case cases[] = {
        { "the read grant is refused", R"({"path":"/api/storage/sas","status":500,"body":{"message":"Storage unavailable"}})",
          false, "Storage unavailable" },
        { "the store fails the look", R"({"path":"/api/storage/sas","status":200,"body":{"sasUrl":")" + busy.getBaseUrl()
              + R"(/box?sv=2021-08-06&sig=c2ln","prefix":"","containerName":"box","expiresAt":")" + expires
              + R"(","permissions":"read"}})", false, "HTTP 503" },
        { "the look throws", {}, true, "no memory for the look" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Clearing the statuses stops the previous case's "Move failed" from satisfying this
        // case's wait.
        page.statusTexts.clear();
        MoveCopy mover (page, client, links.get());
        // A fresh grant manager per case, so no grant cached by an earlier case lets a later one
        // skip its fault.
        mover.setTargetCheck (moveTargetCheckThrough (std::make_shared<SasTokenManager> (client)));
        if (! c.fault.empty())
            standins.addFault (c.fault);
        // The throwing guard exists only for the third case and is released at the end of the
        // iteration.
        std::optional<jobguard::ScopedThrowForTests> throws;
        if (c.lookThrows)
            throws.emplace (jobguard::Kind::moveTargetCheck, [] { throw std::runtime_error ("no memory for the look"); });

        mover.moveItem ("Mix", true, "Archive", ScopeKey::shared(), ScopeKey::shared());
        ASSERT_TRUE (waitForStatus ("Move failed"));
        EXPECT_TRUE (page.messages().back().startsWith ("Move Failed|The target's name could not be checked, so nothing was moved: "))
            << page.messages().back();
        EXPECT_TRUE (page.messages().back().contains (c.reason)) << page.messages().back();
        // In each case the move is refused before any revocation, and Mix's link survives.
        expectMixUntouched (mixToken);
    }
}

TEST_F (StructureCommands, AReplaceOntoASharedFolderEndsItsLinksFirstOrReplacesNothing)
{
    // What is replaced loses its links as a deleted folder does: every one
    // at or under it, before the request and before a moved shared folder's
    // own; a failed revocation sends nothing and touches no link after it.
    struct Case { const char* what; bool isCopy; bool revocationFails; bool fromShared; };
    // The fourth case moves a shared folder whose own link exists, so the order of the two
    // folders' revocations matters there.
    for (const auto& c : { Case { "a move", false, false, false },
                           Case { "a copy", true, false, false },
                           Case { "a move whose revocation fails", false, true, false },
                           Case { "a shared folder's move whose replaced links stay", false, true, true } })
    {
        SCOPED_TRACE (c.what);
        standins.reset();
        standins.configure (R"({"endSharesWithFolder":false})");
        token = standins.issueToken ("google", R"({"email":"seed.user@example.test"})");
        page.user = FakePage::userWith ("google", token);
        page.statusTexts.clear();
        const auto from = c.fromShared ? ScopeKey::shared() : ScopeKey::personal();
        // The source file is 8 bytes against the target's 16, so the size at the target shows
        // whether the replace happened.
        upload ("Mix/new.wav", from.wireName(), 8);
        upload ("Archive/Mix/old.wav", "shared");
        upload ("Archive/Mix/Stems/s.wav", "shared");
        upload ("Archive/Mixes/c.wav", "shared");
        const auto replacedToken = shareFolder ("Archive/Mix");
        const auto belowToken = shareFolder ("Archive/Mix/Stems");
        const auto siblingToken = shareFolder ("Archive/Mixes");
        const auto movedToken = c.fromShared ? shareFolder ("Mix") : std::string();
        MoveCopy mover (page, client, links.get());
        mover.setTargetCheck (moveTargetCheckThrough (std::make_shared<SasTokenManager> (client)));
        // The fault hits only the revocation whose body contains the replaced folder's token,
        // whichever revocation is sent first.
        if (c.revocationFails)   // the replaced folder's link, whichever revocation comes first
            standins.addFault (R"({"path":"/api/quickshare/revoke","bodyContains":")" + replacedToken
                               + R"(","status":500,"body":{"message":"Share service unavailable"}})");
        const auto before = loggedRequests (standins);
        const auto words = MoveCopyWords::of (c.isCopy);
        const auto questions = [&]
        {
            return std::count_if (page.dialogs.requests.begin(), page.dialogs.requests.end(),
                                  [] (const auto& r) { return r.title == "File Exists"; });
        };
        // Dialogs pile up across the cases on the shared page, so the count is taken before this
        // case's question.
        const auto questionsBefore = questions();

        // One call for both commands: the flag picks copy or move, with a shared target and a
        // source scope that varies by case.
        mover.performMoveOrCopy (c.isCopy, "Mix", true, "Archive", from, ScopeKey::shared());
        ASSERT_TRUE (pumpUntil ([&] { return questions() == questionsBefore + 1; }));
        // Button 1 is Replace, so the links at and under the replaced folder must be revoked
        // before the replacing request.
        page.dialogs.answer ("File Exists", 1);   // Replace

        const auto transfers = [&] { return standins.requestsTo (c.isCopy ? "/api/storage/copy" : "/api/storage/move"); };
        if (c.revocationFails)
        {
            ASSERT_TRUE (waitForStatus (words.verb + " failed"));
            EXPECT_TRUE (page.messages().back().startsWith (words.verb + " Failed|")) << page.messages().back();
            EXPECT_TRUE (page.messages().back().contains ("Share service unavailable")) << page.messages().back();
            testsupport::pumpFor (std::chrono::milliseconds (200));
            // A source outside the shared scope sends one request, which meets the taken name, and
            // none after it. A shared source sends none at all.
            EXPECT_EQ (transfers().size(), c.fromShared ? 0 : 1) << "none after the taken name was met";
            EXPECT_EQ (sizeOf ("Archive/Mix/old.wav", "shared"), 16);
            if (c.fromShared)
            {
                // The shared source stayed in place with its 8 bytes, and its own link was not
                // revoked.
                EXPECT_EQ (sizeOf ("Mix/new.wav", "shared"), 8);
                ASSERT_TRUE (refreshLinks());
                EXPECT_EQ (links->getQuickShareToken ("Mix"), movedToken) << "the moved folder keeps its link";
            }
            continue;
        }

        // On success, the first transfer met the conflict and the second carries "replace".
        ASSERT_TRUE (waitForStatus (words.past + ": Mix"));
        ASSERT_EQ (transfers().size(), 2);
        EXPECT_EQ (juce::JSON::parse (transfers()[1]["body"].toString())["conflictResolution"].toString(), "replace");
        EXPECT_EQ (sizeOf ("Archive/Mix/new.wav", "shared"), 8);

        std::set<juce::String> revokedFirst;
        const auto log = standins.get ("/__test/requests").json()["requests"];
        // The scan counts move or copy requests and stops at the second, the replace. For a log of
        // transfer, revoke A, revoke B, transfer, revoke C, it gathers {A, B}.
        for (int i = before, sent = 0; i < log.size() && sent < 2; ++i)
        {
            const auto path = log[i]["path"].toString();
            sent += path == "/api/storage/move" || path == "/api/storage/copy" ? 1 : 0;
            if (sent < 2 && path == "/api/quickshare/revoke")
                revokedFirst.insert (juce::JSON::parse (log[i]["body"].toString())["token"].toString());
        }
        EXPECT_EQ (revokedFirst, (std::set<juce::String> { replacedToken, belowToken })) << "each before the replace, the sibling's never";
        ASSERT_TRUE (refreshLinks());
        // Only the sibling's link remains, with its original token.
        EXPECT_EQ (links->activeFolders(), (std::vector<std::string> { "Archive/Mixes" }));
        EXPECT_EQ (links->getQuickShareToken ("Archive/Mixes"), siblingToken);
    }
}

//==============================================================================
TEST_F (StructureCommands, DeletingAProjectAfterTypingDelete)
{
    const auto reply = standins.post ("/api/projects/create",
                                      R"({"oauthProvider":"google","oauthToken":")" + token + R"(","name":"Album"})");
    // Either 200 or 201 counts as created.
    ASSERT_TRUE (reply.status == 200 || reply.status == 201) << reply.body;
    const auto projectId = reply.json()["project"]["id"].toString().toStdString();
    ProjectCommands commands (page, client);

    commands.confirmDeleteProject (projectId, "Album");
    page.dialogs.answer ("Delete Project", 1);
    // Button 1 on both dialogs. The typed text is padded and lower-case yet accepted, so it is
    // trimmed and compared without regard to case.
    page.dialogs.answer ("Final Confirmation", 1, { { "confirmText", "  delete " } });
    ASSERT_TRUE (waitForStatus ("Project deleted"));
    // One project reload after the deletion, and one delete request sent.
    EXPECT_EQ (page.projectLoads(), 1);
    EXPECT_EQ (standins.requestsTo ("/api/projects/delete").size(), 1);

    // The project is already gone, so after the same two confirmations the backend's refusal shows
    // as a "Delete Failed" box.
    commands.confirmDeleteProject (projectId, "Album");   // gone now: the backend refuses
    page.dialogs.answer ("Delete Project", 1);
    page.dialogs.answer ("Final Confirmation", 1, { { "confirmText", "DELETE" } });
    ASSERT_TRUE (waitForStatus ("Delete failed"));
    EXPECT_TRUE (page.messages().back().startsWith ("Delete Failed|"));
}
} // namespace structurestandintests
