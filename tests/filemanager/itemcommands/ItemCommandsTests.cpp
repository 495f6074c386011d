// The item commands without the stand-ins: the name and wording rules, the
// rename's checks and its wait for the QuickShare revocation (against a
// loopback backend that records what reaches it), and downloads from a
// loopback blob service that stalls, breaks off or hands over every byte.

#include "FakeItemPage.h"

#include "BackendBaseUrl.h"
#include "BackendClient.h"
#include "Download.h"
#include "DownloadJob.h"
#include "DownloadPartials.h"
#include "ItemDeletion.h"
#include "JobGuard.h"
#include "LoopbackHttpServer.h"
#include "ModuleThreads.h"
#include "NewNameRules.h"
#include "Rename.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace itemcommandstests
{
using namespace itemcommands;
using itemtests::FakeItemPage;
using testsupport::pumpFor;
using testsupport::pumpUntil;
using backendtests::LoopbackHttpServer;

namespace
{
// Names of the folder's direct children, files and folders alike, with symlinks not followed. They
// are sorted case-sensitively, so the result can be compared against fixed arrays.
juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}
} // namespace

//==============================================================================
TEST (ItemCommandRules, NewNamesGoThroughTheBlobPathValidator)
{
    // An empty text marks an accepted name. A null text checks only that the name is refused, not
    // the wording.
    const struct { const char* name; bool accepted; const char* text; } cases[] = {
        { "take 2.wav", true, "" },
        { "", false, "Name cannot be empty." },
        { "a/b", false, "Name cannot contain '/', '\\', or '..' characters." },
        { "a\\b", false, "Name cannot contain '/', '\\', or '..' characters." },
        { "mix..final", false, "Name cannot contain '/', '\\', or '..' characters." },
        { "bell\x07", false, nullptr },
        { "\xe2\x80\xae" "vaw.exe", false, nullptr },   // right-to-left override
        { ".", false, nullptr },
    };
    for (const auto& c : cases)
    {
        // An empty refusal means the name is accepted.
        const auto refusal = refusalOfNewName (juce::String::fromUTF8 (c.name));
        EXPECT_EQ (refusal.isEmpty(), c.accepted) << c.name;
        if (c.text != nullptr && ! c.accepted)
        {
            EXPECT_EQ (refusal, juce::String (c.text)) << c.name;
        }
    }
    // 256 'a' characters must be refused, even though each character is allowed on its own.
    EXPECT_FALSE (refusalOfNewName (juce::String::repeatedString ("a", 256)).isEmpty()) << "longer than a local file name";
}

TEST (ItemCommandRules, OnlyLinksOnTheFolderOrBelowItCountForARename)
{
    // "Mixdown" shares a prefix with "Mix" but is not below it. The match goes by whole path
    // segments: "Mi" matches nothing, and no links give no result.
    const std::vector<std::string> links { "Mixdown", "Mix/Stems/Drums", "Other", "Mix" };
    // The expected result lists "Mix" first although the input has it last, so the output does not
    // keep input order.
    EXPECT_EQ (linkFoldersAtOrBelow (links, "Mix"), (std::vector<std::string> { "Mix", "Mix/Stems/Drums" }));
    EXPECT_TRUE (linkFoldersAtOrBelow (links, "Mi").empty());
    EXPECT_TRUE (linkFoldersAtOrBelow ({}, "Mix").empty());
}

TEST (ItemCommandRules, DeleteWordingComesFromTheClickedRow)
{
    // The fields are path, whether it is a folder, shown name and scope. childRows is left at its
    // default for a file.
    ItemTarget file { "a/take.wav", false, "take.wav", ScopeKey::personal() };
    EXPECT_EQ (ItemDeletion::questionFor (file), "Are you sure you want to delete file 'take.wav'?");

    ItemTarget folder { "Beats", true, "Beats", ScopeKey::personal() };
    // 3 child rows give the non-empty wording. -1, meaning rows not known, gives the same wording,
    // and only 0 gives the empty-folder question.
    folder.childRows = 3;
    EXPECT_EQ (ItemDeletion::questionFor (folder), "Folder 'Beats' is not empty.\n\nDelete folder and all its contents?");
    folder.childRows = -1;
    EXPECT_EQ (ItemDeletion::questionFor (folder), "Folder 'Beats' is not empty.\n\nDelete folder and all its contents?")
        << "a folder whose rows are not known may hold files";
    folder.childRows = 0;
    EXPECT_EQ (ItemDeletion::questionFor (folder), "Are you sure you want to delete empty folder 'Beats'?");

    // A name holding characters that would reorder or hide the question shows without them.
    ItemTarget hostile { "x", false, juce::String::fromUTF8 ("take\xe2\x80\xae\x07\n.wav"), ScopeKey::personal() };
    // The right-to-left override, the bell and the newline are dropped, leaving "take.wav".
    EXPECT_EQ (ItemDeletion::questionFor (hostile), "Are you sure you want to delete file 'take.wav'?");
}

TEST (ItemCommandRules, AHostileItemNameIsProposedAsASafeLocalName)
{
    const testsupport::TempFolder temp;
    const auto folder = temp.root.getChildFile ("Downloads");
    // Every hostile name must end up directly in the chosen folder, with a leaf that holds no '/',
    // '\\' or ':', is not "..", does not end in a dot and is not the reserved "CON.wav".
    for (const char* hostile : { "../../outside.wav", "..\\..\\outside.wav", "C:\\Windows\\evil.dll", "CON.wav",
                                 "..", "take:stream.wav", "name with trailing dots...", "/etc/passwd" })
    {
        const auto proposed = Download::proposedFile (folder, juce::String::fromUTF8 (hostile));
        EXPECT_EQ (proposed.getParentDirectory(), folder) << hostile;
        const auto leaf = proposed.getFileName();
        EXPECT_FALSE (leaf.containsAnyOf ("/\\:")) << hostile;
        EXPECT_NE (leaf, "..") << hostile;
        EXPECT_FALSE (leaf.endsWithChar ('.')) << hostile;
        EXPECT_FALSE (leaf.equalsIgnoreCase ("CON.wav")) << hostile;
    }
    EXPECT_EQ (Download::proposedFile (folder, "take 2.wav").getFileName(), "take 2.wav") << "a plain name stays as it is";
}

//==============================================================================
/** The rename against a loopback backend that answers every request with
    body and records it. */
class RenameOffline : public ::testing::Test
{
protected:
    // The fake page reports two links, the folder and one below it, so renaming sharedFolder meets
    // known links unless a test changes linkFolders.
    void SetUp() override
    {
        backend::setBaseUrlForTesting (server.getBaseUrl());
        client = std::make_shared<BackendClient>();
        page.linkFolders = { "Mix for Sam", "Mix for Sam/Stems" };
    }

    void TearDown() override
    {
        // The Rename is destroyed while the base URL is still set, before the URL is cleared.
        rename.reset();
        backend::setBaseUrlForTesting ({});
    }

    // Counts the requests the loopback server has recorded for one path.
    int requestsTo (const std::string& path) const
    {
        int n = 0;
        for (const auto& r : server.getRequests())
            n += r.path == path ? 1 : 0;
        return n;
    }

    // An empty revoke means no revocation is wired. The last callback counts how often the page is
    // asked to refresh its links.
    void makeRename (RevokeLinks revoke)
    {
        rename = std::make_unique<Rename> (page, client, std::move (revoke), [this] { ++shareRefreshes; });
    }

    /** Opens the dialog for item and answers it with newName. */
    void renameTo (const ItemTarget& item, const juce::String& newName)
    {
        rename->showRenameDialog (item);
        // The title is picked the way the Rename titles its forms: project, then folder, then
        // file.
        auto* form = page.dialogs.waitFor (item.isProjectFolder() ? "Rename Project" : (item.isFolder ? "Rename Folder" : "Rename File"));
        ASSERT_NE (form, nullptr);
        page.dialogs.click (*form, "Rename", { { "newName", newName } });
    }

    // The body every reply sends, read when each request arrives, so a test can change it before
    // acting.
    std::string body = R"({"success":true})";
    LoopbackHttpServer server { [this] (const LoopbackHttpServer::Request&)
    {
        LoopbackHttpServer::Reply reply;
        reply.body = body;
        return reply;
    } };
    std::shared_ptr<BackendClient> client;
    FakeItemPage page;
    std::unique_ptr<Rename> rename;
    int shareRefreshes = 0;
    // The path and name match the first link folder, so this is the folder the links sit on.
    const ItemTarget sharedFolder { "Mix for Sam", true, "Mix for Sam", ScopeKey::shared() };
};

// A name equal after trimming is treated as unchanged, with no dialog and no request.
// "../take.wav" and "   " each bring "Invalid Name" with their own wording, and nothing reaches
// the server.
TEST_F (RenameOffline, RefusedOrUnchangedNamesSendNothing)
{
    makeRename ({});
    const ItemTarget file { "Beats/take.wav", false, "take.wav", ScopeKey::personal() };

    renameTo (file, "  take.wav  ");
    renameTo (file, "../take.wav");
    ASSERT_NE (page.dialogs.waitFor ("Invalid Name"), nullptr);
    EXPECT_EQ (page.dialogs.last ("Invalid Name")->message, "Name cannot contain '/', '\\', or '..' characters.");
    renameTo (file, "   ");
    // Two refused names, so two "Invalid Name" alerts.
    ASSERT_TRUE (pumpUntil ([&] { return page.dialogs.count ("Invalid Name") == 2; }));
    EXPECT_EQ (page.dialogs.last ("Invalid Name")->message, "Name cannot be empty.");

    pumpFor (std::chrono::milliseconds (300));
    EXPECT_EQ (server.getConnectionCount(), 0);
    EXPECT_TRUE (page.statusTexts.isEmpty()) << page.statusTexts.joinIntoString ("|");
}

TEST_F (RenameOffline, ASharedFolderRenameWaitsForTheRevocationAndReportsItsFailure)
{
    std::vector<std::string> revoked;
    std::function<void (bool, const std::string&)> pendingAnswer;
    // The stub keeps the done callback instead of calling it, so the test decides when and how the
    // revocation answers.
    makeRename ([&] (const backend::UserRef&, const std::string& folder, std::function<void (bool, const std::string&)> done,
                     BeforeRevoking)
    {
        revoked.push_back (folder);
        pendingAnswer = std::move (done);
    });

    renameTo (sharedFolder, "Mix for Alex");
    auto* question = page.dialogs.waitFor ("Active QuickShare");
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->icon, ui::DialogService::Icon::warning);
    page.dialogs.click (*question, "Rename");

    ASSERT_TRUE (pumpUntil ([&] { return pendingAnswer != nullptr; }));
    // One call on the top folder stands for both links, Mix for Sam and Mix for Sam/Stems.
    EXPECT_EQ (revoked, (std::vector<std::string> { "Mix for Sam" })) << "one revocation covers the folder and all below it";
    pumpFor (std::chrono::milliseconds (200));
    EXPECT_EQ (requestsTo ("/api/storage/rename"), 0) << "nothing is renamed before the links are gone";

    // std::exchange empties pendingAnswer before calling it, so the stored callback can run only
    // once.
    std::exchange (pendingAnswer, nullptr) (false, "Share service unavailable");

    auto* alert = page.dialogs.waitFor ("Rename Error");
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (alert->message.contains ("could not be cancelled")) << alert->message;
    EXPECT_TRUE (alert->message.contains ("Share service unavailable")) << "the reason is shown: " << alert->message;
    EXPECT_EQ (page.lastStatus(), "Rename failed");
    pumpFor (std::chrono::milliseconds (300));
    // After the failure there is no second revocation and no rename. There is one refresh of the
    // links.
    EXPECT_EQ (revoked.size(), 1u);
    EXPECT_EQ (requestsTo ("/api/storage/rename"), 0);
    EXPECT_EQ (shareRefreshes, 1) << "the page learns which links are still active";
}

TEST_F (RenameOffline, ASharedFolderIsRenamedOnceItsLinksAreRevokedKnownOrNot)
{
    // Known links ask first; links the page does not know of (made elsewhere)
    // go without a question. Either way one revocation, then the rename.
    for (const bool known : { true, false })
    {
        SCOPED_TRACE (known ? "known links" : "unknown links");
        // The fake page's records are cleared each pass. The server's and the dialogs' records
        // carry over, so baselines are taken instead.
        page.linkFolders = known ? std::vector<std::string> { "Mix for Sam", "Mix for Sam/Stems" } : std::vector<std::string> {};
        page.statusTexts.clear();
        page.reloads.clear();
        page.broadcasts.clear();
        const auto questions = page.dialogs.count ("Active QuickShare");
        const auto renamesBefore = requestsTo ("/api/storage/rename");

        std::vector<std::string> revoked;
        makeRename ([&] (const backend::UserRef&, const std::string& folder, std::function<void (bool, const std::string&)> done,
                         BeforeRevoking)
        {
            revoked.push_back (folder);
            // This stub answers at once with success, so the rename follows straight away.
            done (true, {});
        });

        renameTo (sharedFolder, "Mix for Alex");
        if (known)
        {
            auto* question = page.dialogs.waitFor ("Active QuickShare");
            ASSERT_NE (question, nullptr);
            page.dialogs.click (*question, "Rename");
        }

        ASSERT_TRUE (pumpUntil ([&] { return requestsTo ("/api/storage/rename") == renamesBefore + 1; }));
        EXPECT_EQ (revoked, (std::vector<std::string> { "Mix for Sam" }));
        EXPECT_EQ (page.dialogs.count ("Active QuickShare"), questions + (known ? 1 : 0));
        ASSERT_TRUE (pumpUntil ([&] { return page.lastStatus().startsWith ("Renamed: "); }));
        // Only the shared scope is reloaded and broadcast.
        EXPECT_EQ (page.reloads, (std::vector<ScopeSet> { ScopeSet::of (ScopeKey::shared()) }));
        EXPECT_EQ (page.broadcasts, (std::vector<ScopeSet> { ScopeSet::of (ScopeKey::shared()) }));
    }
}

TEST_F (RenameOffline, WithoutARevocationOrWhenCancelledTheFolderKeepsItsName)
{
    makeRename ({});
    renameTo (sharedFolder, "Mix for Alex");
    auto* question = page.dialogs.waitFor ("Active QuickShare");
    ASSERT_NE (question, nullptr);
    // Cancelling the question ends the rename without an alert.
    page.dialogs.click (*question, "Cancel");
    pumpFor (std::chrono::milliseconds (200));
    EXPECT_EQ (page.dialogs.count ("Rename Error"), 0) << "cancelling says nothing";

    // The second try confirms. With no revocation wired, the rename must still stop, and no
    // connection is ever made.
    renameTo (sharedFolder, "Mix for Alex");
    ASSERT_TRUE (pumpUntil ([&] { return page.dialogs.count ("Active QuickShare") == 2; }));
    page.dialogs.click (*page.dialogs.last ("Active QuickShare"), "Rename");
    ASSERT_NE (page.dialogs.waitFor ("Rename Error"), nullptr) << "no revocation wired: the rename stops";

    pumpFor (std::chrono::milliseconds (300));
    EXPECT_EQ (server.getConnectionCount(), 0);
}

TEST_F (RenameOffline, AnAnswerThatDoesNotSaySuccessIsAFailedRename)
{
    makeRename ({});
    // The reply is HTTP 200 but says success false, which must count as a failed rename with no
    // reload.
    body = R"({"success":false})";
    renameTo ({ "Beats/take.wav", false, "take.wav", ScopeKey::personal() }, "take 2.wav");

    auto* alert = page.dialogs.waitFor ("Rename Error");
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->message, "An error occurred during rename. Please try again.");
    EXPECT_EQ (page.lastStatus(), "Rename failed");
    EXPECT_TRUE (page.reloads.empty());
    EXPECT_TRUE (page.broadcasts.empty());
}

//==============================================================================
/** Deletion against a loopback backend that answers with status and body. */
class DeletionOffline : public ::testing::Test
{
protected:
    void SetUp() override { backend::setBaseUrlForTesting (server.getBaseUrl()); }
    void TearDown() override { backend::setBaseUrlForTesting ({}); }

    // Each call builds its own ItemDeletion and answers the question with button. The wait matches
    // both "Deleted:" and "Delete failed", its result is ignored, and 100 ms more lets later
    // effects arrive before callers check them.
    void deleteAndAnswer (const ItemTarget& item, const juce::String& button)
    {
        ItemDeletion deletion (page, std::make_shared<BackendClient>());
        deletion.confirmDeleteItem (item);
        auto* question = page.dialogs.waitFor ("Confirm Delete");
        ASSERT_NE (question, nullptr);
        EXPECT_EQ (question->icon, ui::DialogService::Icon::question);
        page.dialogs.click (*question, button);
        pumpUntil ([&] { return page.lastStatus().startsWith ("Delete"); }, std::chrono::seconds (5));
        pumpFor (std::chrono::milliseconds (100));
    }

    int status = 200;
    std::string body = "{}";
    LoopbackHttpServer server { [this] (const LoopbackHttpServer::Request&)
    {
        LoopbackHttpServer::Reply reply;
        reply.status = status;
        reply.body = body;
        return reply;
    } };
    FakeItemPage page;
    // Two child rows in project p1, so the question takes the non-empty form and success reloads
    // p1.
    const ItemTarget folder { "Beats", true, "Beats", ScopeKey::project ("p1"), 2 };
};

TEST_F (DeletionOffline, OnlyAnAnswerThatSaysSuccessIsADelete)
{
    // Every reply is status 200. Only a body saying success true counts as a delete.
    const struct { const char* body; bool deleted; } cases[] = {
        { R"({"success":true})", true },    // no figures: the quota stays as it is
        { R"({"success":false})", false },  // the folder is still there
        { "{}", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.body);
        page.statusTexts.clear();
        page.reloads.clear();
        page.broadcasts.clear();
        body = c.body;
        deleteAndAnswer (folder, "Delete");

        // None of these bodies carries quota figures, so no quota change may be reported.
        EXPECT_EQ (page.quotaChanges.size(), 0u) << "an answer without figures is not 0 MB of 0 MB";
        if (c.deleted)
        {
            EXPECT_EQ (page.lastStatus(), "Deleted: Beats");
            EXPECT_EQ (page.reloads, (std::vector<ScopeSet> { ScopeSet::of (ScopeKey::project ("p1")) }));
            EXPECT_EQ (page.broadcasts, (std::vector<ScopeSet> { ScopeSet::of (ScopeKey::project ("p1")) }));
        }
        else
        {
            EXPECT_EQ (page.lastStatus(), "Delete failed");
            ASSERT_NE (page.dialogs.last ("Delete Failed"), nullptr);
            EXPECT_EQ (page.dialogs.last ("Delete Failed")->message, "An error occurred while deleting. Please try again.");
            EXPECT_TRUE (page.reloads.empty());
            EXPECT_TRUE (page.broadcasts.empty());
        }
    }
}

// Deleting a shared folder must revoke its links first. The stub checks that no request has
// reached the server when it runs, and a failed revocation must leave the folder with the reason
// shown.
TEST_F (DeletionOffline, ASharedFolderIsDeletedOnlyOnceItsLinksAreRevoked)
{
    const ItemTarget shared { "Mix", true, "Mix", ScopeKey::shared(), 1 };
    body = R"({"success":true})";

    for (const bool revocationWorks : { false, true })
    {
        SCOPED_TRACE (revocationWorks ? "revoked" : "revocation failed");
        // The server's record persists across both passes, so each pass counts from its own
        // baseline.
        const auto deletesBefore = server.getRequests().size();
        std::vector<std::string> revoked;
        ItemDeletion deletion (page, std::make_shared<BackendClient>());
        deletion.setRevokeLinks ([&] (const backend::UserRef&, const std::string& path, std::function<void (bool, const std::string&)> done,
                                      BeforeRevoking)
        {
            revoked.push_back (path);
            EXPECT_EQ (server.getRequests().size(), deletesBefore) << "no delete before the links are gone";
            done (revocationWorks, revocationWorks ? std::string() : std::string ("Share service unavailable"));
        });
        deletion.confirmDeleteItem (shared);
        auto* question = page.dialogs.waitFor ("Confirm Delete");
        ASSERT_NE (question, nullptr);
        page.dialogs.click (*question, "Delete");

        if (revocationWorks)
        {
            ASSERT_TRUE (pumpUntil ([&] { return page.lastStatus() == "Deleted: Mix"; }));
            EXPECT_EQ (server.getRequests().size(), deletesBefore + 1);
        }
        else
        {
            ASSERT_TRUE (pumpUntil ([&] { return page.lastStatus() == "Delete failed"; }));
            EXPECT_TRUE (page.dialogs.last ("Delete Failed")->message.contains ("Share service unavailable"))
                << page.dialogs.last ("Delete Failed")->message;
            pumpFor (std::chrono::milliseconds (200));
            EXPECT_EQ (server.getRequests().size(), deletesBefore) << "the folder stays";
        }
        EXPECT_EQ (revoked, (std::vector<std::string> { "Mix" }));
    }
}

TEST_F (DeletionOffline, AFailedOrCancelledDeleteChangesNothing)
{
    // A 500 answer must fail. A later Cancel must send nothing at all.
    status = 500;
    deleteAndAnswer (folder, "Delete");
    EXPECT_EQ (page.lastStatus(), "Delete failed");
    auto* alert = page.dialogs.last ("Delete Failed");
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->message, "An error occurred while deleting. Please try again.");
    EXPECT_TRUE (page.reloads.empty());

    const auto requests = server.getRequests().size();
    deleteAndAnswer (folder, "Cancel");
    EXPECT_EQ (server.getRequests().size(), requests);
}

//==============================================================================
/** A blob service on a loopback port: HEAD answers the blob's length, GET
    behaves as getAction says. */
class DownloadOffline : public ::testing::Test
{
protected:
    // The target starts as "the old take", so a replacement or an untouched file shows in its
    // text.
    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (target.replaceWithText ("the old take"));
    }

    std::string blobUrl() const { return server->getBaseUrl() + "/container/take.wav?sig=test"; }

    // 5000 bytes. GET trickles the body slowly unless a test picks another action.
    std::string blob = std::string (5000, 'b');
    LoopbackHttpServer::Action getAction = LoopbackHttpServer::Action::trickleBody;
    // Held in a unique_ptr so a test can destroy the server mid-transfer to break the connection.
    std::unique_ptr<LoopbackHttpServer> server = std::make_unique<LoopbackHttpServer> ([this] (const LoopbackHttpServer::Request& request)
    {
        LoopbackHttpServer::Reply reply;
        reply.body = blob;
        // Only GET takes the action, so HEAD still answers with the full length.
        if (request.method == "GET")
            reply.action = getAction;
        return reply;
    });
    const testsupport::TempFolder temp;
    const juce::File folder = temp.root;
    const juce::File target = folder.getChildFile ("take.wav");
};

TEST_F (DownloadOffline, ACompletedDownloadReplacesTheFileWithEveryByte)
{
    getAction = LoopbackHttpServer::Action::answer;
    // With a plain answer, the job must finish and leave the blob's exact bytes as the only file.
    DownloadJob job (blobUrl(), target);
    const auto result = job.run ({});
    ASSERT_EQ (result.outcome, DownloadJob::Outcome::done) << result.error;
    EXPECT_EQ (target.loadFileAsString().toStdString(), blob);
    EXPECT_EQ (filesIn (folder), juce::StringArray ("take.wav")) << "no temporary file is left";
}

TEST_F (DownloadOffline, AnInterruptedDownloadKeepsTheOldFileAndLeavesNoPartial)
{
    DownloadJob job (blobUrl(), target);
    DownloadJob::Result result;
    std::atomic<std::int64_t> received { 0 };
    // run blocks until the transfer ends, so it runs on its own thread while the test breaks the
    // connection.
    std::thread worker ([&] { result = job.run ([&] (std::int64_t n, std::int64_t) { received = n; }); });

    // The connection breaks off once the body has begun: the server has the
    // request and has been trickling for a while. (Some transports report
    // progress only per larger read, so the server's side is what is waited on.)
    const auto start = std::chrono::steady_clock::now();
    const auto getArrived = [&]
    {
        for (const auto& request : server->getRequests())
            if (request.method == "GET")
                return true;
        return false;
    };
    // The GET is polled for up to 10 seconds.
    while (! getArrived() && std::chrono::steady_clock::now() - start < std::chrono::seconds (10))
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    ASSERT_TRUE (getArrived());
    // 300 ms of trickling, then the server is destroyed. join waits for run to return with its
    // result.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    server.reset();
    worker.join();

    EXPECT_EQ (result.outcome, DownloadJob::Outcome::failed);
    EXPECT_EQ (target.loadFileAsString(), "the old take");
    EXPECT_EQ (filesIn (folder), juce::StringArray ("take.wav"));
}

TEST_F (DownloadOffline, AnAnswerShorterThanTheBlobIsAFailure)
{
    // The blob's length is 5000 bytes, the GET hands over 5.
    LoopbackHttpServer mismatched ([] (const LoopbackHttpServer::Request& request)
    {
        LoopbackHttpServer::Reply reply;
        // HEAD reports 5000 bytes but GET sends 5. The length mismatch must fail and leave the old
        // file.
        reply.body = request.method == "HEAD" ? std::string (5000, 'b') : std::string ("short");
        return reply;
    });
    DownloadJob job (mismatched.getBaseUrl() + "/container/take.wav?sig=test", target);
    const auto result = job.run ({});
    EXPECT_EQ (result.outcome, DownloadJob::Outcome::failed);
    EXPECT_EQ (target.loadFileAsString(), "the old take");
    EXPECT_EQ (filesIn (folder), juce::StringArray ("take.wav"));
}

TEST_F (DownloadOffline, ClosingThePageMidDownloadReturnsAtOnceAndWritesNothingMore)
{
    FakeItemPage page;
    page.downloadFolder = folder;
    page.dialogs.saveTo = target;
    // The grant stub hands over the loopback URL at once, so the download starts as soon as the
    // save dialog is answered.
    auto download = std::make_unique<Download> (page, [this] (const backend::UserRef&, const ItemTarget&,
                                                              std::function<void (const std::string&)> onGrant,
                                                              std::function<void()>) { onGrant (blobUrl()); });
    const auto threadsBefore = backend::ModuleThreads::getInstance().getRunningCount();
    download->showDownloadDialog ({ "take.wav", false, "take.wav", ScopeKey::personal() });
    ASSERT_TRUE (pumpUntil ([&] { return server->getConnectionCount() >= 2; })) << "HEAD, then the GET";
    ASSERT_TRUE (pumpUntil ([&] { return filesIn (folder).size() == 2; })) << "the temporary file is being written";
    // take.wav sorts before take.wav.<id>.partial as its shorter prefix, so index 1 is the
    // temporary file.
    const auto partial = filesIn (folder)[1].toStdString();
    EXPECT_TRUE (partials::isPartialName (partial) && partial.rfind ("take.wav.", 0) == 0)
        << partial << ": a name that cannot be taken for the file";
    EXPECT_EQ (page.lastStatus(), "Downloading take.wav...");

    const auto start = std::chrono::steady_clock::now();
    // Destroying the Download must return within 100 ms.
    download.reset();
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (100)) << "the page does not wait";

    // The module's thread count must fall back to its value from before the download within a
    // second.
    const auto stopped = pumpUntil ([&] { return backend::ModuleThreads::getInstance().getRunningCount() == threadsBefore; },
                                    std::chrono::seconds (1));
    EXPECT_TRUE (stopped) << "the download ends within a second";
    EXPECT_EQ (target.loadFileAsString(), "the old take");
    EXPECT_EQ (filesIn (folder), juce::StringArray ("take.wav"));
    pumpFor (std::chrono::milliseconds (200));
    // The status stays as it was: no message reaches the destroyed download's page.
    EXPECT_EQ (page.lastStatus(), "Downloading take.wav...") << "nothing reaches the closed page";
    EXPECT_EQ (page.dialogs.count ("Download Failed"), 0);
}

TEST_F (DownloadOffline, CancellingTheSaveDialogStartsNothing)
{
    FakeItemPage page;
    page.downloadFolder = folder;
    int grants = 0;
    // saveTo is left empty, so the save dialog is answered with no file, and no grant may be
    // requested.
    Download download (page, [&] (const backend::UserRef&, const ItemTarget&, std::function<void (const std::string&)>,
                                  std::function<void()>) { ++grants; });
    download.showDownloadDialog ({ "take.wav", false, "take.wav", ScopeKey::personal() });
    ASSERT_TRUE (pumpUntil ([&] { return page.dialogs.saveDialogs == 1; }));
    pumpFor (std::chrono::milliseconds (100));
    EXPECT_EQ (grants, 0);
    EXPECT_EQ (page.chosenFolder, juce::File()) << "the remembered folder stays";
    // The suggestion is the remembered download folder joined with the item's name.
    EXPECT_EQ (page.dialogs.suggestedSaveFile, target);
}

TEST_F (DownloadOffline, ARefusedGrantIsReported)
{
    FakeItemPage page;
    page.downloadFolder = folder;
    page.dialogs.saveTo = target;
    Download download (page, [] (const backend::UserRef&, const ItemTarget&, std::function<void (const std::string&)>,
                                 std::function<void()> refused) { refused(); });
    download.showDownloadDialog ({ "take.wav", false, "take.wav", ScopeKey::personal() });
    auto* alert = page.dialogs.waitFor ("Download Failed");
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->message, "Failed to get storage read permission. Please try again.");
    EXPECT_EQ (page.lastStatus(), "Download failed");
    EXPECT_FALSE (page.progressVisible);
    // The chosen folder is remembered even though the download failed.
    EXPECT_EQ (page.chosenFolder, folder);
}

TEST_F (DownloadOffline, PercentagesShowOnlyAboveOneMebibyteAndDownloadedComesLast)
{
    getAction = LoopbackHttpServer::Action::answer;
    // 1048576 is exactly 1 MiB and shows no percentage label. One byte more must show labels,
    // ending at 100%.
    for (const std::size_t size : { (std::size_t) 1048576, (std::size_t) 1048577 })
    {
        blob = std::string (size, 'c');
        FakeItemPage page;
        page.downloadFolder = folder;
        page.dialogs.saveTo = target;
        Download download (page, [this] (const backend::UserRef&, const ItemTarget&,
                                         std::function<void (const std::string&)> onGrant,
                                         std::function<void()>) { onGrant (blobUrl()); });
        download.showDownloadDialog ({ "take.wav", false, "take.wav", ScopeKey::personal() });
        ASSERT_TRUE (pumpUntil ([&] { return page.lastStatus() == "Downloaded: take.wav"; })) << size;

        EXPECT_EQ ((std::size_t) target.getSize(), size);
        EXPECT_FALSE (page.progressVisible);
        if (size == 1048576)
        {
            EXPECT_TRUE (page.labelTexts.isEmpty()) << size;
        }
        else
        {
            ASSERT_FALSE (page.labelTexts.isEmpty());
            EXPECT_EQ (page.labelTexts[page.labelTexts.size() - 1], "Downloading take.wav (100%)");
        }
    }
}

TEST_F (DownloadOffline, ADownloadThatThrowsEndsInItsFailureAndLeavesTheFileAsItWas)
{
    // Every download job throws while this guard lives. The page must show the generic failure and
    // keep the old file.
    const jobguard::ScopedThrowForTests throws (jobguard::Kind::download, [] { throw std::runtime_error ("no thread state"); });
    FakeItemPage page;
    page.downloadFolder = folder;
    page.dialogs.saveTo = target;
    Download download (page, [this] (const backend::UserRef&, const ItemTarget&, std::function<void (const std::string&)> onGrant,
                                     std::function<void()>) { onGrant (blobUrl()); });
    download.showDownloadDialog ({ "take.wav", false, "take.wav", ScopeKey::personal() });

    auto* alert = page.dialogs.waitFor ("Download Failed");
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->message, "An error occurred while downloading. Please try again.");
    EXPECT_EQ (page.lastStatus(), "Download failed");
    EXPECT_FALSE (page.progressVisible);
    EXPECT_EQ (target.loadFileAsString(), "the old take");
    EXPECT_EQ (filesIn (folder), juce::StringArray ("take.wav"));
}

TEST_F (DownloadOffline, ADownloadRemovesOnlyTheStalePartialFilesOfItsOwnForm)
{
    const auto now = juce::Time::getCurrentTime();
    // Two hours old counts as stale here. The current time counts as a running download.
    const auto stale = now - juce::RelativeTime::hours (2);
    const auto place = [&] (const char* name, juce::Time modified)
    {
        const auto file = folder.getChildFile (name);
        ASSERT_TRUE (file.replaceWithText ("x"));
        ASSERT_TRUE (file.setLastModificationTime (modified));
    };
    // Only a stale file of the exact form name.<16 lower-case hex>.partial is removed. A fresh
    // one, upper-case hex, other names and a folder of that form all stay.
    place ("mix.wav.0123456789abcdef.partial", stale);              // left by a crash: goes
    place ("take.wav.fedcba9876543210.partial", now);               // another download's, running: stays
    place ("old.wav.0123456789ABCDEF.partial", stale);              // not of the form: stays
    place ("notes.partial", stale);
    place ("mix_temp1a2b3c4d.wav", stale);
    place ("song.wav", stale);
    ASSERT_TRUE (folder.getChildFile ("dir.0123456789abcdef.partial").createDirectory());
    // The target is aged too. It stays because the job replaces it, not because of its age.
    ASSERT_TRUE (target.setLastModificationTime (stale));
    juce::StringArray staying { "dir.0123456789abcdef.partial", "mix_temp1a2b3c4d.wav", "notes.partial",
                                "old.wav.0123456789ABCDEF.partial", "song.wav", "take.wav",
                                "take.wav.fedcba9876543210.partial" };
   #if ! JUCE_WINDOWS
    // Whole seconds here: the time reads as 0, as one that cannot be read
    // does; that download may be running. (Windows keeps the millisecond.)
    place ("loop.wav.00000000ffffffff.partial", juce::Time (1));
    // The extra name is added, then the list is sorted again to match filesIn's order.
    staying.add ("loop.wav.00000000ffffffff.partial");
    staying.sort (false);
   #endif

    getAction = LoopbackHttpServer::Action::answer;
    DownloadJob job (blobUrl(), target);
    ASSERT_EQ (job.run ({}).outcome, DownloadJob::Outcome::done);
    EXPECT_EQ (filesIn (folder), staying);
}

TEST (DownloadPartialNames, AreTheTargetsNameWithAnIdAndAPartialEndingAndNothingElseIsOne)
{
    const std::string id = "0123456789abcdef";
    // The form is name.id.partial. An empty name becomes "download".
    EXPECT_EQ (partials::nameFor ("mix.wav", id), "mix.wav.0123456789abcdef.partial");
    EXPECT_EQ (partials::nameFor ("", id), "download.0123456789abcdef.partial");

    // A long name is cut between whole characters: the name stays within what a file system takes.
    std::string longName;
    // 150 two-byte characters plus ".wav" make 304 bytes, so the name must be cut to at most 255
    // bytes, between characters, and still read as a partial name.
    for (int i = 0; i < 150; ++i)
        longName += "\xc3\xa9";   // é, two bytes
    const auto cut = partials::nameFor (longName + ".wav", id);
    EXPECT_LE (cut.size(), 255u);
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (cut.c_str(), (int) cut.size())) << cut;
    EXPECT_TRUE (partials::isPartialName (cut));

    struct Case { const char* name; bool partial; };
    // A partial name needs a non-empty part before a dot, exactly 16 lower-case hex digits, and
    // ".partial" in lower case at the very end.
    for (const auto& c : { Case { "mix.wav.0123456789abcdef.partial", true },
                           Case { "a.0000000000000000.partial", true },
                           Case { ".hidden.0123456789abcdef.partial", true },
                           Case { ".0123456789abcdef.partial", false },          // nothing before the id
                           Case { "mix.wav.0123456789ABCDEF.partial", false },   // upper-case digits
                           Case { "mix.wav.0123456789abcdeg.partial", false },
                           Case { "mix.wav.123456789abcdef.partial", false },    // 15 digits
                           Case { "mix.wav0123456789abcdef.partial", false },    // no dot before the id
                           Case { "mix.wav.0123456789abcdef.partial.wav", false },
                           Case { "mix.wav.0123456789abcdef.Partial", false },
                           Case { "mix.wav.partial", false },
                           Case { "mix_temp1a2b3c4d.wav", false },
                           Case { "mix.wav", false },
                           Case { "", false } })
        EXPECT_EQ (partials::isPartialName (c.name), c.partial) << c.name;
}
} // namespace itemcommandstests
