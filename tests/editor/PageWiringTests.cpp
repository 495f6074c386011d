// What one page of a signed-in editor changes reaches the others through the
// editor's wiring, against the stand-ins: the Files page's new storage figures
// reach the Projects and Account pages, and the Options page's "Reset to
// Default" has the Files page forget the folders it kept closed.

#include "SessionTestSupport.h"

#include "AccountView.h"
#include "BlockBlobClient.h"
#include "FileManagerView.h"
#include "FileTreeItem.h"
#include "OptionsView.h"
#include "ProjectListView.h"
#include "ScopeRows.h"

#include <gtest/gtest.h>

namespace pagewiringtests
{
using namespace editortest;
using namespace sessiontest;

namespace
{
class PageWiring : public StandinSessionTest
{
protected:
    void SetUp() override
    {
        StandinSessionTest::SetUp();
        if (IsSkipped())
            return;
        standin.configure (R"({"quotaMB":500,"usedMB":20})");
        tokens = issueTokens (standin, "google");
        roots.storeCredential (OAuthProvider::google, tokens);
    }

    /** The editor once its pages show the signed-in user. */
    LoginDialogJUCE* signedInEditor()
    {
        auto* editor = makeEditor (roots);
        EXPECT_TRUE (pumpUntil ([&] { return tabsOf (*editor)->isVisible(); }));
        return editor;
    }

    static FileManagerView& filesPageOf (LoginDialogJUCE& editor)
    {
        return *dynamic_cast<FileManagerView*> (tabsOf (editor)->getTabContentComponent (0));
    }

    static OptionsView& optionsPageOf (LoginDialogJUCE& editor)
    {
        return *dynamic_cast<OptionsView*> (tabsOf (editor)->getTabContentComponent (3));
    }

    /** The folder row of that name under the personal root, or null. */
    static FileTreeItem* personalFolder (FileManagerView& files, const juce::String& name)
    {
        auto* root = files.getRows().personalRootItem;
        for (int i = 0; root != nullptr && i < root->getNumSubItems(); ++i)
            if (auto* row = dynamic_cast<FileTreeItem*> (root->getSubItem (i)); row != nullptr && row->isFolder && row->name == name)
                return row;
        return nullptr;
    }

    void upload (const std::string& path, const juce::String& content)
    {
        const auto file = roots.temp.root.getChildFile ("upload.bin");
        ASSERT_TRUE (file.replaceWithText (content));
        const auto grant = standin.grant ("google", tokens.accessToken, "personal", "write", path);
        auto client = storage::BlockBlobClient::fromUrl (grant.sasUrl);
        ASSERT_TRUE (client.ok()) << path;
        ASSERT_TRUE (client.get().uploadFromFile (file, {}).ok()) << path;
    }

    TestRoots roots;
    IssuedTokens tokens;
};
} // namespace

TEST_F (PageWiring, TheFilesPagesNewStorageFiguresReachTheProjectsAndAccountPages)
{
    ViewRef editor (signedInEditor());
    auto& files = filesPageOf (*editor);
    auto& projects = projectsPageOf (*editor);
    auto& account = accountPageOf (*editor);
    ASSERT_EQ (projects.getStorageText(), "Storage: 20.0 / 500.0 MB");
    ASSERT_EQ (account.getStorageLine(), "Storage: 20.0 / 500.0 MB");

    // The plan grows meanwhile; a dropped file of one MiB reports its size,
    // and the answer brings the account's new figures to the Files page.
    standin.configure (R"({"quotaMB":2048})");
    const auto take = roots.temp.root.getChildFile ("take.wav");
    {
        juce::FileOutputStream out (take);
        ASSERT_TRUE (out.openedOk());
        const juce::HeapBlock<char> mebibyte (1 << 20, true);
        ASSERT_TRUE (out.write (mebibyte, 1 << 20));
    }
    files.handleDroppedFile (take.getFullPathName().toStdString(), "take.wav", "take.wav", "personal", "", nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return files.getLimitMB() == 2048.0; })) << files.getStatusText();
    EXPECT_DOUBLE_EQ (files.getUsedMB(), 21.0);

    const juce::String shown = "Storage: 21.0 MB / 2 GB";
    EXPECT_TRUE (pumpUntil ([&] { return projects.getStorageText() == shown; })) << projects.getStorageText();
    EXPECT_EQ (account.getStorageLine(), shown);
}

TEST_F (PageWiring, ResetToDefaultOnTheOptionsPageOpensTheFoldersTheFilesPageKeptClosed)
{
    upload ("takes/kick.wav", "kick");
    ViewRef editor (signedInEditor());
    auto& files = filesPageOf (*editor);

    // With nothing saved every folder opens; the user closes this one, and
    // the page keeps it closed from then on.
    ASSERT_TRUE (pumpUntil ([&] { auto* row = personalFolder (files, "takes"); return row != nullptr && row->isOpen(); }));
    personalFolder (files, "takes")->setOpen (false);
    files.saveFolderPreferences();
    ASSERT_TRUE (files.getFolderStates().folderStatesSaved);

    auto* reset = dynamic_cast<juce::Button*> (optionsPageOf (*editor).findChildWithID ("resetSize"));
    ASSERT_NE (reset, nullptr);
    reset->triggerClick();

    // The page lists its roots anew without the states it kept.
    EXPECT_TRUE (pumpUntil ([&] { auto* row = personalFolder (files, "takes"); return row != nullptr && row->isOpen(); }));
}
} // namespace pagewiringtests
