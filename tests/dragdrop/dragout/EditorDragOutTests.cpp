// A file row dragged out of a signed-in editor: the drag's start fetches the
// blob with the Files page's cached read grant, leaving the window hands the
// host a file in a drag folder of its own; a fetch that cannot finish, or is
// not done when the wait runs out, leaves the page's status text saying so and
// starts no native drag; nothing starts while a native drag is under way.

#include "SessionTestSupport.h"
#include "WrongSignature.h"

#include "AccountView.h"
#include "BlockBlobClient.h"
#include "DragCache.h"
#include "DragOutService.h"
#include "FileManagerView.h"
#include "FileTreeItem.h"
#include "NativeDragDrop.h"
#include "SasTokenManager.h"
#include "ScopeRows.h"

#include <LoopbackHttpServer.h>
#include <ModuleThreadsDrain.h>

#include <gtest/gtest.h>

namespace editordragouttests
{
using namespace editortest;
using namespace sessiontest;
using backendtests::LoopbackHttpServer;

namespace
{
class EditorDragOut : public testing::Test
{
protected:
    void SetUp() override
    {
        QM_REQUIRE_STANDINS();
        standin.reset();
        tokens = issueTokens (standin, "google");
        roots.storeCredential (OAuthProvider::google, tokens);
    }

    void upload (const std::string& path, const juce::String& content)
    {
        const auto file = roots.temp.root.getChildFile ("upload.bin");
        ASSERT_TRUE (file.replaceWithText (content));
        uploadFile (path, file);
    }

    void uploadFile (const std::string& path, const juce::File& file)
    {
        const auto grant = standin.grant ("google", tokens.accessToken, "personal", "write", path);
        auto client = storage::BlockBlobClient::fromUrl (grant.sasUrl);
        ASSERT_TRUE (client.ok()) << path;
        ASSERT_TRUE (client.get().uploadFromFile (file, {}).ok()) << path;
    }

    /** The signed-in editor's Files page once its personal root lists name. */
    FileTreeItem* listedRow (LoginDialogJUCE& editor, const juce::String& name)
    {
        auto* tabs = tabsOf (editor);
        if (! pumpUntil ([&] { return tabs->isVisible(); }))
            return nullptr;

        files = dynamic_cast<FileManagerView*> (tabs->getTabContentComponent (0));
        if (files == nullptr)
            return nullptr;

        FileTreeItem* found = nullptr;
        pumpUntil ([&]
        {
            auto* root = files->getRows().personalRootItem;
            for (int i = 0; root != nullptr && i < root->getNumSubItems(); ++i)
                if (auto* row = dynamic_cast<FileTreeItem*> (root->getSubItem (i)); row != nullptr && row->name == name)
                    found = row;
            return found != nullptr;
        });
        return found;
    }

    /** Has the page's grant cache hold sasUrl as the personal scope's read
        grant: the stand-in hands it out as the page's next one, with the
        real grant's prefix, container and expiry. */
    void cachePersonalReadGrant (const StandinClient::Grant& real, const std::string& sasUrl)
    {
        standin.addFault (R"({"path":"/api/storage/sas","count":1,"bodyContains":"\"read\"","status":200,"body":{"sasUrl":")"
                          + sasUrl + R"(","prefix":")" + real.prefix + R"(","containerName":")" + real.containerName
                          + R"(","permissions":"read","expiresAt":")" + real.expiresAt + R"("}})");
        const auto grants = files->getSasTokenManager();
        grants->invalidate (ScopeKey::personal(), GrantPermission::read);
        grants->preload (files->getSignedInUser(), ScopeKey::personal(), GrantPermission::read);
        std::string url, prefix;
        ASSERT_TRUE (pumpUntil ([&] { return grants->tryGetCachedSasToken (ScopeKey::personal(), GrantPermission::read, url, prefix); }));
        ASSERT_EQ (url, sasUrl);
    }

    static juce::DragAndDropTarget::SourceDetails detailsOf (const juce::var& description)
    {
        return { description, nullptr, {} };
    }

    StandinClient standin;
    TestRoots roots;
    IssuedTokens tokens;
    FileManagerView* files = nullptr;
};

/** The line NativeDragDrop logs when it starts a posted drag, per platform. */
#if JUCE_WINDOWS
const std::string dragStartedMarker = "Async DoDragDrop: starting main-thread drag for: ";
const juce::String dragStartedEnd = " (hwnd=";
#else
const std::string dragStartedMarker = "Async drag: starting drag for: ";
const juce::String dragStartedEnd = " (window=";
#endif

/** The path the editor handed to the native drag, from its log line. */
juce::File handedOverFile (const LogReader& log)
{
    for (const auto& line : log.linesContaining (dragStartedMarker))
    {
        const auto text = juce::String::fromUTF8 (line.c_str());
        return juce::File (text.fromFirstOccurrenceOf (dragStartedMarker, false, false)
                               .upToLastOccurrenceOf (dragStartedEnd, false, false));
    }
    return {};
}
} // namespace

TEST_F (EditorDragOut, ARowLeavingTheWindowHandsTheHostItsFileInADragFolderOfItsOwn)
{
    upload ("kick.wav", "kick drum");
    LogReader log;
    ViewRef editor (makeEditor (roots));
    auto* row = listedRow (*editor, "kick.wav");
    ASSERT_NE (row, nullptr);

    const auto details = detailsOf (row->getDragSourceDescription());
    editor->dragOperationStarted (details);

    juce::StringArray offered;
    bool canMove = true;
    EXPECT_FALSE (editor->shouldDropFilesWhenDraggedExternally (details, offered, canMove));
    EXPECT_FALSE (canMove);
    EXPECT_TRUE (offered.isEmpty()) << "the editor's own drag replaces JUCE's";

    // The native drag is posted; once it has run (or could not start
    // without a pressed button) the file it was given stays where it is.
    ASSERT_TRUE (pumpUntil ([&] { return ! NativeDragDrop::isDragInProgress() && log.contains (dragStartedMarker); }))
        << log.text();
    const auto file = handedOverFile (log);
    EXPECT_EQ (file.getFileName(), "kick.wav");
    EXPECT_EQ (file.loadFileAsString(), "kick drum");

    const auto perDrag = file.getParentDirectory();
    EXPECT_TRUE (perDrag.getFileName().startsWith ("drag-")) << perDrag.getFullPathName();
    EXPECT_EQ (perDrag.getParentDirectory(), dragout::DragOutService::defaultDragFolder());

    // Drag end: the state is cleared and the page's drop highlight with it.
    files->setDropHighlightItem (files->getRows().personalRootItem);
    editor->dragOperationEnded (details);
    EXPECT_EQ (files->getDropHighlightItem(), nullptr);

    perDrag.deleteRecursively();
}

TEST_F (EditorDragOut, AFetchThatEndsWithoutAFileSaysSoAndTheNextDragFetchesAnew)
{
    upload ("kick.wav", "kick drum");
    LogReader log;
    ViewRef editor (makeEditor (roots));
    auto* row = listedRow (*editor, "kick.wav");
    ASSERT_NE (row, nullptr);

    // The same row's description, naming a blob that is not there.
    auto description = row->getDragSourceDescription();
    description["items"][0].getDynamicObject()->setProperty ("blobPath", "gone.wav");
    description["items"][0].getDynamicObject()->setProperty ("itemName", "gone.wav");
    const auto details = detailsOf (description);

    editor->dragOperationStarted (details);
    juce::StringArray offered;
    bool canMove = true;
    EXPECT_FALSE (editor->shouldDropFilesWhenDraggedExternally (details, offered, canMove));

    const auto failed = dragout::DragOutService::failedStatusText ("the download failed");
    EXPECT_TRUE (pumpUntil ([&] { return files->getStatusText() == failed; })) << files->getStatusText();
    EXPECT_TRUE (log.contains ("External drag: the fetch failed (the download failed), cancelling drag"));
    EXPECT_FALSE (log.contains (dragStartedMarker));
    editor->dragOperationEnded (details);

    // The blob is there now: the next drag of the row fetches it and hands it over.
    upload ("gone.wav", "back again");
    editor->dragOperationStarted (details);
    EXPECT_FALSE (editor->shouldDropFilesWhenDraggedExternally (details, offered, canMove));
    ASSERT_TRUE (pumpUntil ([&] { return ! NativeDragDrop::isDragInProgress() && log.contains (dragStartedMarker); }))
        << log.text();
    const auto file = handedOverFile (log);
    EXPECT_EQ (file.loadFileAsString(), "back again");
    editor->dragOperationEnded (details);
    file.getParentDirectory().deleteRecursively();
}

TEST_F (EditorDragOut, AReadGrantThatExpiredOrIsRefusedIsAskedForAgainAndTheDragGetsItsFile)
{
    // The user has access all along. The page's read grant of the scope is
    // one the storage refuses (its key rolled over), or one that ran out
    // (grants of four minutes, within the grant cache's margin of five).
    struct Case { const char* what; int lifetimeWhileListing; bool refused; };
    for (const auto& c : { Case { "the grant expired", 240, false }, Case { "the grant is refused", 3600, true } })
    {
        SCOPED_TRACE (c.what);
        const std::string name = c.refused ? "refused.wav" : "expired.wav";
        upload (name, c.what);
        standin.configure (R"({"sasLifetimeSeconds":)" + std::to_string (c.lifetimeWhileListing) + "}");
        LogReader log;
        ViewRef editor (makeEditor (roots));
        auto* row = listedRow (*editor, name);
        ASSERT_NE (row, nullptr);
        standin.configure (R"({"sasLifetimeSeconds":3600})");

        if (c.refused)
        {
            // The page's next read grant is the real one with another signature.
            const auto real = standin.grant ("google", tokens.accessToken, "personal", "read");
            ASSERT_NO_FATAL_FAILURE (cachePersonalReadGrant (real, dragouttest::withWrongSignature (real.sasUrl)));
        }

        const auto details = detailsOf (row->getDragSourceDescription());
        editor->dragOperationStarted (details);
        ASSERT_TRUE (pumpUntil ([&] { return log.contains ("Pre-download completed in ") || log.contains ("Pre-download failed"); }))
            << log.text();

        juce::StringArray offered;
        bool canMove = true;
        EXPECT_FALSE (editor->shouldDropFilesWhenDraggedExternally (details, offered, canMove));
        ASSERT_TRUE (pumpUntil ([&] { return ! NativeDragDrop::isDragInProgress() && log.contains (dragStartedMarker); }))
            << log.text();
        const auto file = handedOverFile (log);
        EXPECT_EQ (file.loadFileAsString(), c.what);
        EXPECT_NE (files->getStatusText(), dragout::DragOutService::failedStatusText ("no access to its storage"));
        EXPECT_EQ (log.count ("Pre-download: the storage refused the read grant, asking for a new one"), c.refused ? 1 : 0);

        editor->dragOperationEnded (details);
        file.getParentDirectory().deleteRecursively();
    }
}

TEST_F (EditorDragOut, AFileStillDownloadingWhenTheWaitRunsOutGivesTheDragUpAndTheFetchGoesOn)
{
    // A storage that never finishes a download: the fetch stays under way.
    LoopbackHttpServer storage ([] (const LoopbackHttpServer::Request&)
    {
        return LoopbackHttpServer::Reply { LoopbackHttpServer::Action::trickleBody, 200, {} };
    });
    upload ("held back.wav", "held back");
    LogReader log;
    ViewRef editor (makeEditor (roots));
    auto* row = listedRow (*editor, "held back.wav");
    ASSERT_NE (row, nullptr);

    const auto real = standin.grant ("google", tokens.accessToken, "personal", "read");
    ASSERT_NO_FATAL_FAILURE (cachePersonalReadGrant (real, storage.getBaseUrl() + "/" + real.containerName
                                                               + real.sasUrl.substr (real.sasUrl.find ('?'))));

    const auto details = detailsOf (row->getDragSourceDescription());
    editor->dragOperationStarted (details);
    ASSERT_TRUE (pumpUntil ([&] { return storage.getOpenCount() == 1; })) << "the download is under way";

    // The drag leaves the window: the wait for a file this small runs out.
    juce::StringArray offered;
    bool canMove = true;
    EXPECT_FALSE (editor->shouldDropFilesWhenDraggedExternally (details, offered, canMove));
    EXPECT_TRUE (offered.isEmpty());
    EXPECT_FALSE (NativeDragDrop::isDragInProgress()) << "no native drag was posted";

    EXPECT_TRUE (pumpUntil ([&] { return files->getStatusText() == dragout::DragOutService::notReadyStatusText; }))
        << files->getStatusText();
    EXPECT_TRUE (log.contains ("External drag: pre-download not ready after 3000ms, cancelling drag (retry will be instant)"));
    EXPECT_FALSE (log.contains (dragStartedMarker));
    EXPECT_EQ (storage.getOpenCount(), 1) << "the fetch goes on for the next drag";
    editor->dragOperationEnded (details);

    // Closing the editor stops the fetch; it ends before the storage goes.
    editor.releaseNow();
    EXPECT_TRUE (pumpUntil ([&] { return storage.getOpenCount() == 0; }));
    EXPECT_EQ (testsupport::waitForModuleWork (std::chrono::seconds (10)), 0);
}

TEST_F (EditorDragOut, NothingStartsWhileANativeDragIsUnderWay)
{
    upload ("kick.wav", "kick drum");
    ViewRef editor (makeEditor (roots));
    auto* row = listedRow (*editor, "kick.wav");
    ASSERT_NE (row, nullptr);
    const auto details = detailsOf (row->getDragSourceDescription());
    editor->dragOperationStarted (details);

    // A drag of another file, posted and not yet run.
    const auto other = roots.temp.root.getChildFile ("other.wav");
    ASSERT_TRUE (other.replaceWithText ("x"));
    NativeDragDrop::startAsyncFileDrag (other.getFullPathName().toStdString(), nullptr,
                                        std::make_shared<std::atomic<bool>> (true));
    ASSERT_TRUE (NativeDragDrop::isDragInProgress());

    LogReader log;
    juce::StringArray offered;
    bool canMove = true;
    EXPECT_FALSE (editor->shouldDropFilesWhenDraggedExternally (details, offered, canMove));
    EXPECT_TRUE (canMove) << "nothing changed";
    EXPECT_FALSE (log.contains ("shouldDropFilesWhenDraggedExternally called"));

    EXPECT_FALSE (log.contains ("External drag: blob="));

    EXPECT_TRUE (pumpUntil ([] { return ! NativeDragDrop::isDragInProgress(); }));
    EXPECT_FALSE (log.contains ((juce::String ("kick.wav") + dragStartedEnd).toStdString())) << "only the other file's drag ran";
    editor->dragOperationEnded (details);
}

TEST_F (EditorDragOut, ALogoutStopsTheFetchOfADragUnderWay)
{
    // A blob no earlier drag of this process has put into the drag cache,
    // large enough that its download is still under way when the user logs
    // out.
    const auto large = roots.temp.root.getChildFile ("large.bin");
    {
        juce::FileOutputStream out (large);
        ASSERT_TRUE (out.openedOk());
        const juce::HeapBlock<char> block (1 << 20, true);
        for (int i = 0; i < 48; ++i)
            ASSERT_TRUE (out.write (block, 1 << 20));
    }
    uploadFile ("logout-take.wav", large);

    LogReader log;
    ViewRef editor (makeEditor (roots));
    auto* row = listedRow (*editor, "logout-take.wav");
    ASSERT_NE (row, nullptr);
    const auto details = detailsOf (row->getDragSourceDescription());

    // Other test programs may make drag folders of their own meanwhile: this
    // drag's is the one that appears after it starts.
    const auto dragFolder = dragout::DragOutService::defaultDragFolder();
    const auto perDragFolders = [&] { return dragFolder.findChildFiles (juce::File::findDirectories, false, "drag-*"); };
    const auto foldersBefore = perDragFolders();
    const auto thisDragsFolder = [&]
    {
        for (const auto& folder : perDragFolders())
            if (! foldersBefore.contains (folder))
                return folder;
        return juce::File();
    };

    // The fetch has its grant once it makes the drag's folder; the user logs
    // out while it downloads. A fetch stopped by the logout takes its folder
    // away as it ends; one left to run fills it and keeps it.
    editor->dragOperationStarted (details);
    ASSERT_TRUE (pumpUntil ([&] { return thisDragsFolder() != juce::File(); }));
    const auto folder = thisDragsFolder();
    accountPageOf (*editor).onLogout();

    EXPECT_TRUE (pumpUntil ([&] { return ! folder.exists(); })) << "the fetch was stopped";
    EXPECT_FALSE (log.contains ("Pre-download completed")) << "nothing of the user who left was written";
    EXPECT_EQ (DragCache::getInstance().getEntryCount(), 0);
    editor->dragOperationEnded (details);
}
} // namespace editordragouttests
