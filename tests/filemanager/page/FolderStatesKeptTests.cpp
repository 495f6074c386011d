// folder_prefs.txt as the Files page leaves it when its scopes were not
// listed: closed while their listings were still under way, or signed in
// while the service could not be reached. What was saved for them stays; a
// file that cannot be read is not written over.

#include "FileManagerView.h"
#include "FolderPrefsText.h"
#include "LogReader.h"
#include "MessagePump.h"
#include "TempFolder.h"
#include "TestPageServices.h"

#include <gtest/gtest.h>

namespace
{
// The lines a page leaves once every scope was listed: folder states marked saved, open folders in
// the personal, shared and one project scope, each root's open flag, and both project sort
// settings, each line ending in CRLF.
constexpr const char* savedStates =
    "upload:\r\ndownload:\r\nprojectSort:name_asc\r\nfolderStates:saved\r\n"
    "openFolder:personal:Drums\r\nopenFolder:personal:Drums/Kit\r\nopenFolder:shared:Mixes\r\n"
    "openFolder:project:p1:Songs\r\n"
    "containerOpen:personal:0\r\ncontainerOpen:shared:1\r\ncontainerOpen:project:p1:0\r\n"
    "projectListSort:desc\r\n";

// A root whose only child is a retry row, which is what a failed listing leaves; checked on both
// the personal and shared roots.
bool showsRetry (FileTreeItem* root)
{
    return root->getNumSubItems() == 1 && static_cast<FileTreeItem*> (root->getSubItem (0))->isRetry;
}

// One way a session ends with its scopes never listed; name labels the instantiated test.
struct SessionCase
{
    const char* name;
    bool waitsForTheListings;   // to fail: nothing answers at the service's address
};

// Lets gtest print a case by its name in test names and failure messages instead of the struct's
// raw bytes.
void PrintTo (const SessionCase& c, std::ostream* os) { *os << c.name; }

class UnlistedScopes : public testing::TestWithParam<SessionCase> {};

// Builds a page on an existing prefs file, signs in, lets the page close without its scopes
// listed, then checks each saved setting survived the page's save.
TEST_P (UnlistedScopes, KeepTheirSavedFolderStatesAcrossTheSave)
{
    testsupport::TempFolder temp;
    const auto appData = temp.root.getChildFile ("quillmere");
    const auto prefs = appData.getChildFile ("folder_prefs.txt");
    // && short-circuits, so the prefs file is written only if its folder was made.
    ASSERT_TRUE (appData.createDirectory() && prefs.replaceWithText (savedStates));

    auto environment = pageEnvironmentIn (appData);
    // The page's temporary root is the test's own folder, so anything the page does there stays
    // inside the throwaway folder.
    environment.tempRoot = temp.root;
    {
        FileManagerView page (testPageServices(), environment);
        page.setOAuthCredentials ("google", "token", "u1", "user@example.test");
        // In the offline case the test waits until both listings have failed before the page
        // closes; in the other the page closes while they are still under way.
        if (GetParam().waitsForTheListings)
        {
            ASSERT_TRUE (testsupport::pumpUntil ([&] { return showsRetry (page.getRows().personalRootItem)
                                                              && showsRetry (page.getRows().sharedRootItem); }));
        }
    }   // the page saves as it goes, as when the host closes

    // Both texts are parsed and compared field by field, so the test checks the preferences
    // themselves rather than the exact bytes written.
    const auto before = folderprefs::parse (savedStates);
    const auto after = folderprefs::parse (prefs.loadFileAsString().toStdString());
    EXPECT_EQ (after.savedOpenFolders, before.savedOpenFolders);
    EXPECT_EQ (after.containerOpenStates, before.containerOpenStates);
    EXPECT_EQ (after.projectSortMode, before.projectSortMode);
    EXPECT_EQ (after.projectListSortLine, before.projectListSortLine);
}

INSTANTIATE_TEST_SUITE_P (FilesPage, UnlistedScopes,
                          testing::Values (SessionCase { "ClosedWhileListing", false },
                                           SessionCase { "SignedInWhileOffline", true }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (FilesPagePreferences, AFileThatCannotBeReadIsNotWrittenOver)
{
    testsupport::TempFolder temp;
    const auto appData = temp.root.getChildFile ("quillmere");
    const auto prefs = appData.getChildFile ("folder_prefs.txt");
    // Where no unreadable file can be made on this platform the test is skipped rather than
    // failed.
    if (! testsupport::makeUnreadableFile (prefs))
        GTEST_SKIP() << "no unreadable file can be made here";

    auto environment = pageEnvironmentIn (appData);
    environment.tempRoot = temp.root;
    const testsupport::LogReader log;
    {
        FileManagerView page (testPageServices(), environment);
        page.setOAuthCredentials ("google", "token", "u1", "user@example.test");
    }

    // The unreadable file is expected to still be a symbolic link after the page closes; a save
    // that replaced it would leave a regular file there.
    EXPECT_TRUE (prefs.isSymbolicLink()) << "replaced: the lines it holds, the Projects page's among them, are lost";
    // Exactly one error line naming the file's full path is logged for the failed read.
    EXPECT_EQ (log.linesContaining ("[ERROR] Failed to save folder preferences: could not read "
                                    + prefs.getFullPathName().toStdString()).size(), 1u) << log.text();
}
} // namespace
