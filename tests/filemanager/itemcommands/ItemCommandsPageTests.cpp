// Delete, rename and download through real Files pages against the storage
// emulator and the stand-in backend: the row's command goes through the
// page's dispatcher, the questions through its dialog service.

#include "FakeItemPage.h"

#include "FileManagerView.h"
#include "JobGuard.h"
#include "MessagePump.h"
#include "ScopeRootTexts.h"
#include "StandinClient.h"
#include "TempFolder.h"
#include "TestPageServices.h"

#include <BackendBaseUrl.h>
#include <BlockBlobClient.h>

#include <gtest/gtest.h>

#include <list>
#include <optional>
#include <set>
#include <stdexcept>

namespace itemcommandspagetests
{
using namespace filemanager;
using itemtests::FakeDialogs;
using testsupport::pumpUntil;

namespace
{
// Returns the direct child row of parent whose name matches exactly, or null. A null parent runs
// no loop and returns null, so lookups can be nested: childNamed (childNamed (root, "Takes"),
// "a.wav") is null when "Takes" is not listed yet.
FileTreeItem* childNamed (juce::TreeViewItem* parent, const juce::String& name)
{
    for (int i = 0; parent != nullptr && i < parent->getNumSubItems(); ++i)
        if (auto* row = dynamic_cast<FileTreeItem*> (parent->getSubItem (i)); row != nullptr && row->name == name)
            return row;
    return nullptr;
}

// A root counts as listed once it has a first child and that child is not the loading row. An
// empty root is not settled. The loading text compared is always the personal scope's, so this is
// only meaningful on a personal root.
bool settled (FileTreeItem* root)
{
    return root->getNumSubItems() > 0
           && static_cast<FileTreeItem*> (root->getSubItem (0))->name != ScopeRootTexts::forScope (ScopeKind::personal).loading;
}

// Builds a JSON string literal, quotes and escapes included, for splicing into hand-built request
// bodies. For example, Mix becomes "Mix" with its quotes, and a token holding a quote cannot break
// the body.
std::string jsonText (const std::string& text)
{
    return juce::JSON::toString (juce::var (juce::String (text))).toStdString();
}

// Each test starts from a reset backend and a fresh token for one user. It also gets three empty
// folders: temp becomes the pages' temp root, appData holds the page environment, and local holds
// the files used to seed and fetch blobs.
class ItemCommandsPage : public ::testing::Test
{
protected:
    // The dialogs pointer is not owning. The shared_ptr made in openPage is handed to the page's
    // services, and this keeps the same object for the test to drive.
    struct OpenPage
    {
        std::unique_ptr<FileManagerView> view;
        FakeDialogs* dialogs = nullptr;
    };

    // Outside ctest no backend URL is known, so the whole test is skipped rather than failed.
    void SetUp() override
    {
        if (StandinClient::backendUrl().empty())
            GTEST_SKIP() << "needs the stand-ins (run through ctest)";

        // The backend is reset before the token is issued, so the token belongs to the fresh
        // state. Issuing it first would lose it.
        standins.reset();
        backend::setBaseUrlForTesting (StandinClient::backendUrl());
        token = standins.issueToken ("google", R"({"email":"items.user@example.test"})");
        ASSERT_FALSE (token.empty());
        ASSERT_TRUE (local.root.createDirectory());
    }

    // Pages are destroyed while the base URL still points at the backend. The URL is cleared
    // afterwards for whatever runs next.
    void TearDown() override
    {
        pages.clear();
        backend::setBaseUrlForTesting ({});
    }

    // Asks the backend for a personal-scope grant on one path with the given permissions and opens
    // a blob client on the returned SAS URL. EXPECT_TRUE records a bad URL against the path
    // without ending the test.
    storage::BlockBlobClient personalBlob (const std::string& path, const std::string& permissions)
    {
        const auto grant = standins.grant ("google", token, "personal", permissions, path);
        auto client = storage::BlockBlobClient::fromUrl (grant.sasUrl);
        EXPECT_TRUE (client.ok()) << path;
        return client.get();
    }

    // Uploads a small "seed" file into the shared scope at path. Because this helper returns void,
    // an ASSERT here leaves only the helper, not the calling test.
    void seedShared (const std::string& path)
    {
        const auto file = local.root.getChildFile ("seed.txt");
        ASSERT_TRUE (file.replaceWithText ("seed"));
        const auto grant = standins.grant ("google", token, "shared", "write", path);
        auto client = storage::BlockBlobClient::fromUrl (grant.sasUrl);
        ASSERT_TRUE (client.ok()) << path;
        ASSERT_TRUE (client.get().uploadFromFile (file, {}).ok()) << path;
    }

    // Creates a read-only QuickShare link on a folder and returns its token. A reply other than
    // 200 is recorded with its body.
    std::string shareFolder (const std::string& path)
    {
        const auto reply = standins.post ("/api/quickshare/create", R"({"oauthProvider":"google","oauthToken":)" + jsonText (token)
                                                                        + R"(,"folderPath":)" + jsonText (path) + R"(,"permissions":"read"})");
        EXPECT_EQ (reply.status, 200) << reply.body;
        return reply.json()["token"].toString().toStdString();
    }

    /** The folders the stand-in holds an active link for. */
    std::set<juce::String> linkedFolders()
    {
        // A reply without a "shares" array gives an empty set, so a failed listing reads as "no
        // links".
        std::set<juce::String> folders;
        const auto reply = standins.post ("/api/quickshare/list", R"({"oauthProvider":"google","oauthToken":)" + jsonText (token) + "}");
        const auto answer = reply.json();
        if (const auto* shares = answer["shares"].getArray())
            for (const auto& share : *shares)
                folders.insert (share["folderPath"].toString());
        return folders;
    }

    // Uploads one local file to the personal scope under path, using a write grant for that path
    // alone.
    void seed (const std::string& path, const juce::File& content)
    {
        ASSERT_TRUE (personalBlob (path, "write").uploadFromFile (content, {}).ok()) << path;
    }

    // Every call rewrites the same local seed.txt and uploads it before returning. Calls can
    // therefore follow one another with different texts, such as "first" then "second".
    void seedText (const std::string& path, const juce::String& text = "seed")
    {
        const auto file = local.root.getChildFile ("seed.txt");
        ASSERT_TRUE (file.replaceWithText (text));
        seed (path, file);
    }

    // Returns the blob's text, or "<missing>" when the read grant or the download fails.
    juce::String storedText (const std::string& path)
    {
        const auto file = local.root.getChildFile ("fetched.txt");
        // The previous fetch is removed first, so a failed download can never return an older
        // blob's text.
        file.deleteFile();
        return personalBlob (path, "read").downloadToFile (file).ok() ? file.loadFileAsString() : juce::String ("<missing>");
    }

    /** clock: the page's, when not the wall clock. */
    OpenPage& openPage (std::function<juce::int64()> clock = {})
    {
        // Each page gets its environment from appData but shares the test's temp root.
        auto environment = pageEnvironmentIn (appData.root);
        environment.tempRoot = temp.root;
        // An empty clock keeps the environment's own clock. Only a given clock replaces it.
        if (clock)
            environment.clock = std::move (clock);
        auto dialogs = std::make_shared<FakeDialogs>();
        // The raw pointer is taken before the shared_ptr is handed to the page's services.
        auto* dialogsSeen = dialogs.get();
        // Pages live in a std::list, so the reference returned for an earlier page survives later
        // push_back calls.
        pages.push_back ({ std::make_unique<FileManagerView> (testPageServices (StandinClient::backendUrl(), dialogs), environment),
                           dialogsSeen });
        auto& page = pages.back();
        // Signs the page in, then waits until the personal root shows its listing instead of the
        // loading row. A timeout is only recorded, and the page is still returned.
        page.view->setOAuthCredentials ("google", token, "u1", "items.user@example.test");
        EXPECT_TRUE (pumpUntil ([&] { return settled (personalRoot (*page.view)); }));
        return page;
    }

    static FileTreeItem* personalRoot (FileManagerView& page) { return page.getRows().personalRootItem; }

    StandinClient standins;
    std::string token;
    testsupport::TempFolder temp, appData, local;
    std::list<OpenPage> pages;   // references to earlier pages stay valid
};
} // namespace

// Two pages on one account: deleting the non-empty "Beats" from the first must ask with the
// non-empty wording. Both pages must then list the scope without it, "keep.wav" must remain, and
// the blob itself must be gone.
TEST_F (ItemCommandsPage, DeletingANonEmptyFolderAsksSoAndRefreshesEveryPage)
{
    seedText ("Beats/kick.wav");
    seedText ("Beats/snare.wav");
    seedText ("keep.wav");
    auto& first = openPage();
    auto& second = openPage();
    // The second page must show "Beats" before the delete, so its later absence can only come from
    // a refresh.
    ASSERT_NE (childNamed (personalRoot (*second.view), "Beats"), nullptr);

    auto* beats = childNamed (personalRoot (*first.view), "Beats");
    ASSERT_NE (beats, nullptr);
    first.view->runRowCommand (beats->makeCommand (RowCommandId::deleteFolder));

    // "Beats" holds two rows, so the question takes the non-empty form.
    auto* question = first.dialogs->waitFor ("Confirm Delete");
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->message, "Folder 'Beats' is not empty.\n\nDelete folder and all its contents?");
    first.dialogs->click (*question, "Delete");

    // "Deleted: Beats" shows only until the personal scope's new listing
    // arrives, which puts the signed-in text back: a few milliseconds, too
    // short to catch here (the deletion's own tests check that text).
    EXPECT_TRUE (pumpUntil ([&]
    {
        // settled is checked beside the missing row so that a root mid-reload, showing only its
        // loading row, does not pass as "Beats is gone".
        return settled (personalRoot (*first.view)) && childNamed (personalRoot (*first.view), "Beats") == nullptr
            && settled (personalRoot (*second.view)) && childNamed (personalRoot (*second.view), "Beats") == nullptr;
    }, std::chrono::seconds (20))) << "both pages list the scope again";
    EXPECT_EQ (first.view->getStatusText(), "Signed in: items.user@example.test");
    EXPECT_NE (childNamed (personalRoot (*second.view), "keep.wav"), nullptr);

    // ok() says whether the query itself worked, and get() says whether the blob still exists.
    const auto kick = personalBlob ("Beats/kick.wav", "read").exists();
    ASSERT_TRUE (kick.ok());
    EXPECT_FALSE (kick.get());
}

// A project folder is renamed through the projects endpoint only. The name padded with spaces must
// arrive trimmed in a single update request, and nothing may reach storage rename.
TEST_F (ItemCommandsPage, RenamingAProjectFolderGoesToTheProjectEndpoint)
{
    const auto created = standins.post ("/api/projects/create", R"({"oauthProvider":"google","oauthToken":)" + jsonText (token)
                                                                    + R"(,"name":"Album Sessions"})");
    // Any 2xx status is accepted from the project creation.
    ASSERT_TRUE (created.status >= 200 && created.status <= 299) << created.body;
    const auto projectId = created.json()["project"]["id"].toString().toStdString();

    auto& page = openPage();
    FileTreeItem* folder = nullptr;
    // folder is filled inside the predicate, so it holds the project's row once the page lists it.
    ASSERT_TRUE (pumpUntil ([&]
    {
        const auto* entry = page.view->getRows().findProject (projectId);
        folder = entry != nullptr ? entry->folderItem : nullptr;
        return folder != nullptr;
    }));

    page.view->runRowCommand (folder->makeCommand (RowCommandId::renameFolder));
    auto* form = page.dialogs->waitFor ("Rename Project");
    ASSERT_NE (form, nullptr);
    EXPECT_EQ (form->message, "Enter new name for 'Album Sessions':");
    // The surrounding spaces are trimmed: the body checked below carries "Album Sessions II".
    page.dialogs->click (*form, "Rename", { { "newName", " Album Sessions II " } });

    ASSERT_TRUE (pumpUntil ([&] { return page.view->getStatusText().startsWith ("Renamed project"); }));
    EXPECT_EQ (page.view->getStatusText(), juce::String::fromUTF8 ("Renamed project: Album Sessions \xe2\x86\x92 Album Sessions II"));

    const auto updates = standins.requestsTo ("/api/projects/update");
    ASSERT_EQ (updates.size(), 1);
    const auto body = juce::JSON::parse (updates[0]["body"].toString());
    EXPECT_EQ (body["projectId"].toString().toStdString(), projectId);
    EXPECT_EQ (body["name"].toString(), "Album Sessions II");
    EXPECT_EQ (standins.requestsTo ("/api/storage/rename").size(), 0) << "a project is never renamed as a folder";

    EXPECT_TRUE (pumpUntil ([&]
    {
        const auto* entry = page.view->getRows().findProject (projectId);
        return entry != nullptr && entry->folderItem != nullptr && entry->folderItem->name == "Album Sessions II";
    })) << "the folder shows the new name";
}

// Both blobs get different texts, so an overwrite by the refused rename would show in either one.
TEST_F (ItemCommandsPage, RenamingOntoAnExistingNameOverwritesNothing)
{
    seedText ("Takes/a.wav", "first");
    seedText ("Takes/b.wav", "second");
    auto& page = openPage();
    auto* row = childNamed (childNamed (personalRoot (*page.view), "Takes"), "a.wav");
    ASSERT_NE (row, nullptr);

    page.view->runRowCommand (row->makeCommand (RowCommandId::renameFile));
    auto* form = page.dialogs->waitFor ("Rename File");
    ASSERT_NE (form, nullptr);
    // "b.wav" already exists in "Takes", so the rename must stop at the "Cannot Rename" alert.
    page.dialogs->click (*form, "Rename", { { "newName", "b.wav" } });

    auto* alert = page.dialogs->waitFor ("Cannot Rename");
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (alert->message.contains ("already exists")) << alert->message;
    EXPECT_EQ (storedText ("Takes/a.wav"), "first");
    EXPECT_EQ (storedText ("Takes/b.wav"), "second");
}

// The download must replace an existing, different file with exactly the blob's bytes, leave no
// other file in the folder and end with the "Downloaded" status and no progress shown.
TEST_F (ItemCommandsPage, ACompletedDownloadIsByteIdenticalToTheBlob)
{
    // 3 * 1024 * 1024 + 17 gives 3145745 bytes.
    const auto source = testsupport::writeRandomFile (local.root.getChildFile ("source.bin"), 3 * 1024 * 1024 + 17, 7);
    seed ("Takes/take 1.wav", source);
    auto& page = openPage();

    const auto saveFolder = local.root.getChildFile ("Saved");
    ASSERT_TRUE (saveFolder.createDirectory());
    const auto target = saveFolder.getChildFile ("take 1.wav");
    // The target exists beforehand with other content, so a download that did not replace it would
    // fail the byte comparison.
    ASSERT_TRUE (target.replaceWithText ("an older take that is longer than nothing"));
    page.dialogs->saveTo = target;

    FileTreeItem* row = nullptr;
    // row is assigned inside the predicate, so it points at the listed file once the page shows
    // it.
    ASSERT_TRUE (pumpUntil ([&] { return (row = childNamed (childNamed (personalRoot (*page.view), "Takes"), "take 1.wav")) != nullptr; }));
    page.view->runRowCommand (row->makeCommand (RowCommandId::download));

    ASSERT_TRUE (pumpUntil ([&] { return page.view->getStatusText() == "Downloaded: take 1.wav"; }, std::chrono::seconds (60)))
        << page.view->getStatusText();
    EXPECT_FALSE (page.view->isProgressShown());
    EXPECT_EQ (page.dialogs->suggestedSaveFile.getFileName(), "take 1.wav");

    juce::MemoryBlock expected, got;
    ASSERT_TRUE (source.loadFileAsData (expected));
    ASSERT_TRUE (target.loadFileAsData (got));
    EXPECT_TRUE (got == expected) << got.getSize() << " bytes, expected " << expected.getSize();
    // One entry means only the target itself, with no temporary file beside it.
    EXPECT_EQ (saveFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary file is left";

    // The next save dialog opens where this one saved.
    page.dialogs->saveTo = juce::File();
    // With saveTo empty, the fake dialog is answered with no file. The only thing checked is the
    // suggestion, which must be the file saved last.
    page.view->runRowCommand (row->makeCommand (RowCommandId::download));
    ASSERT_TRUE (pumpUntil ([&] { return page.dialogs->saveDialogs == 2; }));
    EXPECT_EQ (page.dialogs->suggestedSaveFile, target);
}

TEST_F (ItemCommandsPage, ASharedFolderLosesItsLinksBeforeItIsRenamedOrDeleted)
{
    // The stand-in leaves links alone on a rename or delete: whatever is
    // revoked here, the page revoked.
    standins.configure (R"({"endSharesWithFolder":false})");
    seedShared ("Mix/a.wav");
    seedShared ("Mix/Stems/b.wav");
    seedShared ("Other/c.wav");
    // Three links: Mix, Mix/Stems nested inside it, and the unrelated Other.
    shareFolder ("Mix");
    shareFolder ("Mix/Stems");
    shareFolder ("Other");

    auto& page = openPage();
    FileTreeItem* mix = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (mix = childNamed (page.view->getRows().sharedRootItem, "Mix")) != nullptr; }));
    // Told of its links, the page asks "Active QuickShare" before renaming Mix.
    page.view->refreshQuickShares();
    ASSERT_TRUE (pumpUntil ([&] { return page.view->hasActiveQuickShare ("Mix"); }));

    // A rename whose revocation fails stops, with the backend's reason.
    standins.addFault (R"({"path":"/api/quickshare/revoke","status":500,"body":{"message":"Share service unavailable"}})");
    // The fault just added makes the revoke call answer 500 with the message the alert must carry.
    page.view->runRowCommand (mix->makeCommand (RowCommandId::renameFolder));
    auto* form = page.dialogs->waitFor ("Rename Folder");
    ASSERT_NE (form, nullptr);
    page.dialogs->click (*form, "Rename", { { "newName", "Mix 2" } });
    auto* question = page.dialogs->waitFor ("Active QuickShare");
    ASSERT_NE (question, nullptr);
    page.dialogs->click (*question, "Rename");

    auto* alert = page.dialogs->waitFor ("Rename Error");
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (alert->message.contains ("Share service unavailable")) << alert->message;
    // The extra 200 ms gives a late rename request time to show before the count is taken.
    testsupport::pumpFor (std::chrono::milliseconds (200));
    EXPECT_EQ (standins.requestsTo ("/api/storage/rename").size(), 0);

    // The delete revokes every link at or under the folder before the
    // folder goes; the other folder keeps its link.
    ASSERT_TRUE (pumpUntil ([&] { return (mix = childNamed (page.view->getRows().sharedRootItem, "Mix")) != nullptr; }));
    // This uses the row looked up again just above, not the pointer from before the failed rename.
    page.view->runRowCommand (mix->makeCommand (RowCommandId::deleteFolder));
    auto* confirm = page.dialogs->waitFor ("Confirm Delete");
    ASSERT_NE (confirm, nullptr);
    page.dialogs->click (*confirm, "Delete");
    // Exactly one delete request is waited for, and the log is then read up to it.
    ASSERT_TRUE (pumpUntil ([&] { return standins.requestsTo ("/api/storage/delete-item").size() == 1; }));

    EXPECT_EQ (linkedFolders(), (std::set<juce::String> { "Other" }));
    int revocations = 0;
    // The log is walked in order until the first delete-item request, counting only revokes
    // answered 200. The 500 revoke from the failed rename is excluded, so 2 means Mix and
    // Mix/Stems, both before the delete.
    const auto log = standins.get ("/__test/requests").json()["requests"];
    for (int i = 0; i < log.size() && log[i]["path"].toString() != "/api/storage/delete-item"; ++i)
        if (log[i]["path"].toString() == "/api/quickshare/revoke" && (int) log[i]["status"] == 200)
            ++revocations;
    EXPECT_EQ (revocations, 2) << "Mix and Mix/Stems, both before the delete";
    ASSERT_TRUE (pumpUntil ([&] { return childNamed (page.view->getRows().sharedRootItem, "Mix") == nullptr; }));
}

TEST_F (ItemCommandsPage, ASharedFolderKeepsItsLinksWhenItsNewNameIsTakenOrCannotBeChecked)
{
    // The page's clock stands still, so it learns of links only when told;
    // grants are always near their end, so each look at storage fetches its own.
    enum class Look { made, grantRefused, throws };
    // what labels the trace. linksKnown says whether the page is told of the links, and look says
    // how the check of the new name behaves. title and shown are the expected alert's title and
    // text, with null for the case that must succeed.
    struct Case { const char* what; const char* newName; bool linksKnown; Look look; const char* title; const char* shown; };
    // "Other" exists as a folder through Other/c.wav but has no link here, so it is taken as a
    // name yet absent from the expected link set.
    for (const auto& c : { Case { "a taken name, links the page knows", "Other", true, Look::made, "Cannot Rename",
                                  "An item with that name already exists" },
                           Case { "a taken name, links the page does not know", "Other", false, Look::made, "Cannot Rename",
                                  "An item with that name already exists" },
                           Case { "a new name that cannot be checked", "Mix 2", true, Look::grantRefused, "Rename Error",
                                  "Storage unavailable" },
                           Case { "a look at the new name that throws", "Mix 2", true, Look::throws, "Rename Error",
                                  "The new name could not be checked, so the folder was not renamed: no memory for the look" },
                           Case { "a free name", "Mix 2", true, Look::made, nullptr, nullptr } })
    {
        SCOPED_TRACE (c.what);
        // Every case closes earlier pages and resets the backend. The reset drops the old token,
        // so a new one is issued.
        pages.clear();
        standins.reset();
        standins.configure (R"({"endSharesWithFolder":false,"sasLifetimeSeconds":120})");
        token = standins.issueToken ("google", R"({"email":"items.user@example.test"})");
        seedShared ("Mix/a.wav");
        seedShared ("Mix/Stems/b.wav");
        seedShared ("Other/c.wav");
        shareFolder ("Mix");
        shareFolder ("Mix/Stems");

        auto& page = openPage ([] { return juce::int64 (1000000); });
        FileTreeItem* mix = nullptr;
        ASSERT_TRUE (pumpUntil ([&] { return (mix = childNamed (page.view->getRows().sharedRootItem, "Mix")) != nullptr; }));
        if (c.linksKnown)
        {
            page.view->refreshQuickShares();
            ASSERT_TRUE (pumpUntil ([&] { return page.view->hasActiveQuickShare ("Mix"); }));
        }
        // A failing SAS call makes the look at the new name impossible, so the rename must stop
        // with the backend's message.
        if (c.look == Look::grantRefused)
            standins.addFault (R"({"path":"/api/storage/sas","status":500,"body":{"message":"Storage unavailable"}})");
        // The throwing hook lives only in the "throws" case and is removed when the optional
        // leaves scope at the end of the iteration.
        std::optional<jobguard::ScopedThrowForTests> throws;
        if (c.look == Look::throws)
            throws.emplace (jobguard::Kind::moveTargetCheck, [] { throw std::runtime_error ("no memory for the look"); });

        page.view->runRowCommand (mix->makeCommand (RowCommandId::renameFolder));
        auto* form = page.dialogs->waitFor ("Rename Folder");
        ASSERT_NE (form, nullptr);
        page.dialogs->click (*form, "Rename", { { "newName", c.newName } });
        // The question comes only when the page knows of the links. Unknown links get no question.
        if (c.linksKnown)
        {
            auto* question = page.dialogs->waitFor ("Active QuickShare");
            ASSERT_NE (question, nullptr);
            page.dialogs->click (*question, "Rename");
        }

        // The one success case: one rename request, with both links already revoked. It then goes
        // straight on to the next case.
        if (c.title == nullptr)
        {
            ASSERT_TRUE (pumpUntil ([&] { return standins.requestsTo ("/api/storage/rename").size() == 1; }));
            EXPECT_TRUE (linkedFolders().empty()) << "both links went before the rename";
            continue;
        }

        auto* alert = page.dialogs->waitFor (c.title);
        ASSERT_NE (alert, nullptr);
        EXPECT_TRUE (alert->message.contains (c.shown)) << alert->message;
        // Each failing case must stop before any revocation or rename. Both links must still be
        // listed afterwards.
        EXPECT_EQ (page.view->getStatusText(), "Rename failed");
        testsupport::pumpFor (std::chrono::milliseconds (200));
        EXPECT_EQ (standins.requestsTo ("/api/quickshare/revoke").size(), 0);
        EXPECT_EQ (standins.requestsTo ("/api/storage/rename").size(), 0);
        EXPECT_EQ (linkedFolders(), (std::set<juce::String> { "Mix", "Mix/Stems" })) << "the links still work";
    }
}
} // namespace itemcommandspagetests
