// The boxes a user leaves open when they are signed out without a click (the
// provider refuses their refresh for good), against the stand-ins: every one
// closes with the sign-out, and an answer that comes all the same after the
// next user signed in does nothing for that user.

#include "SessionTestSupport.h"

#include "AccountView.h"
#include "FileManagerView.h"
#include "ProjectListView.h"

#include <gtest/gtest.h>

namespace previoususerboxestests
{
using namespace editortest;
using namespace sessiontest;

namespace
{
/** The signed-in editor's pages, the dialogs their boxes go through and a
    local file to upload. */
struct Pages
{
    FileManagerView& files;
    ProjectListView& projects;
    AccountView& account;
    AnsweredDialogs& dialogs;
    juce::File take;

    /** Drops take onto the personal root as "take.wav". */
    void dropTake()
    {
        files.handleDroppedFile (take.getFullPathName().toStdString(), "take.wav", "take.wav", "personal", "", nullptr);
    }

    /** Opens the first project's details and waits for the dialog with its
        members, which is then the last box shown. */
    void openLoadedDetails()
    {
        const auto before = dialogs.shown.size();
        projects.showProjectDetails (projects.getProjects().front());
        ASSERT_TRUE (pumpUntil ([&] { return dialogs.shown.size() == before + 2; })) << "the loading dialog, then the loaded one";
    }
};

/** A box user A opens, the button a late answer to it clicks, and what doing
    it for user B would leave: a request to this path (nullptr when only the
    Files page's status line would show it). */
struct LeftOpen
{
    const char* title;
    std::function<void (Pages&)> open;   // the box is the last one shown
    int button;
    const char* request;
};

const std::vector<LeftOpen> leftOpen {
    { "File Exists", [] (Pages& p)
      {
          p.dropTake();
          ASSERT_TRUE (pumpUntil ([&] { return p.files.getStatusText() == "Upload successful: take.wav"; }));
          p.dropTake();
          ASSERT_TRUE (pumpUntil ([&] { return ! p.dialogs.shown.empty() && p.dialogs.shown.back().box.title == "File Exists"; }));
      },
      1, nullptr },
    { "Rename File", [] (Pages& p) { p.files.showRenameDialog ("take.wav", false, "take.wav", "personal", ""); },
      0, "/api/storage/rename" },
    { "Confirm Delete", [] (Pages& p) { p.files.confirmDeleteItem ("take.wav", false, "take.wav", "personal", ""); },
      0, "/api/storage/delete-item" },
    { "Create Subfolder", [] (Pages& p) { p.files.showCreateSubfolderDialog ("", "personal", ""); },
      0, nullptr },
    { "Final Confirmation", [] (Pages& p)
      {
          const auto& project = p.projects.getProjects().front();
          p.files.confirmDeleteProject (project.id, juce::String (project.name));
          p.dialogs.answerLast (1);   // "Delete Everything"
      },
      1, "/api/projects/delete" },
    { "QuickShare (Read Only)", [] (Pages& p) { p.files.showQuickShareDialog ("Mix", "Mix", "read", false); },
      1, "/api/quickshare/create" },
    { "Cancel QuickShare", [] (Pages& p)
      {
          p.files.getCommands().links().replaceAll ({ { "link-of-a", "Mix", "read", "2099-01-01T00:00:00Z" } });
          p.files.confirmCancelQuickShare ("Mix", "Mix");
      },
      0, "/api/quickshare/revoke" },
    { "Save file as...", [] (Pages& p) { p.files.showDownloadDialog ("take.wav", "take.wav", "personal", ""); },
      1, nullptr },
    { "Select files to upload", [] (Pages& p) { p.files.showUploadFilesDialog ("", ScopeKey::personal()); },
      1, nullptr },
    { "Create Project", [] (Pages& p) { p.projects.showCreateProjectDialog(); },
      0, "/api/projects/create" },
    { "Band", [] (Pages& p) { p.openLoadedDetails(); },
      0, "/api/projects/invite" },
    { "Manage Members", [] (Pages& p)
      {
          p.openLoadedDetails();
          p.dialogs.answerLast (1);   // "Manage Members..."
      },
      0, "/api/projects/update-role" },
    { "Final Confirmation", [] (Pages& p)
      {
          p.openLoadedDetails();
          p.dialogs.answerLast (2);   // "Delete Project"
          p.dialogs.answerLast (1);   // "Delete Everything"
      },
      1, "/api/projects/delete" },
    { "Final Confirmation", [] (Pages& p)
      {
          p.account.confirmDeleteAccount();
          p.dialogs.answerLast (1);   // "Delete Everything"
      },
      1, "/api/user/delete" },
    { "Choose Your Plan", [] (Pages& p) { p.account.showPlanOptions(); },
      1, "/api/subscription/checkout" },
};

class PreviousUserBoxes : public StandinSessionTest
{
protected:
    TestRoots roots;
};
} // namespace

TEST_F (PreviousUserBoxes, CloseWhenTheUserIsSignedOutWithoutAClickAndTheirLateAnswersDoNothingForTheNextUser)
{
    // User A restores from a Google credential; they own a project with an
    // invited member. User B signs in with Discord afterwards.
    const auto userA = issueTokens (standin, "google");
    roots.storeCredential (OAuthProvider::google, userA);
    const auto projectId = createProject (standin, userA, "Band");
    invite (standin, userA, projectId, "member@example.test");
    const NextDiscordUser userB (standin);

    const auto take = roots.temp.root.getChildFile ("take.wav");
    ASSERT_TRUE (take.replaceWithText ("audio"));

    ViewRef editor (userB.makeEditor (roots));
    auto* tabs = tabsOf (*editor);
    Pages pages { *dynamic_cast<FileManagerView*> (tabs->getTabContentComponent (0)), projectsPageOf (*editor),
                  accountPageOf (*editor), *roots.dialogs, take };
    ASSERT_TRUE (pumpUntil ([&] { return tabs->isVisible() && pages.projects.getProjects().size() == 1; }));

    // A leaves a box of every kind open.
    std::vector<size_t> boxOf;
    for (const auto& box : leftOpen)
    {
        SCOPED_TRACE (box.title);
        box.open (pages);
        ASSERT_FALSE (pages.dialogs.shown.empty());
        ASSERT_EQ (pages.dialogs.shown.back().box.title, box.title);
        boxOf.push_back (pages.dialogs.shown.size() - 1);
    }

    // A's next request is refused, and so is the refresh of their token, for good.
    standin.addFault (R"({"path":"/api/projects/list","count":1,"status":401,"body":{"error":"Unauthorized"}})");
    standin.addFault (R"({"path":"/api/auth/token-exchange","count":1,"status":400,)"
                      R"("body":{"error":"invalid_grant","error_description":"Token has been expired or revoked."}})");
    pages.projects.refresh();
    ASSERT_TRUE (pumpUntil ([&] { return showsSignInButtons (*editor); }));

    for (size_t i = 0; i < leftOpen.size(); ++i)
        EXPECT_TRUE (pages.dialogs.shown[boxOf[i]].closed) << leftOpen[i].title << " stays over the sign-in screen";

    userB.signIn (*editor);
    ASSERT_TRUE (pumpUntil ([&]
    {
        return tabs->isVisible() && pages.files.getSignedInText() == juce::String ("Signed in: " + userB.tokens.email);
    }));

    // A's deletion, which asked when its box closed, holds up none of B's.
    pages.account.confirmDeleteAccount();
    EXPECT_EQ (pages.dialogs.shown.back().box.title, "Delete Account") << "B's deletion does not start";

    // Answers to A's boxes, coming all the same: nothing is shown, asked or
    // sent for B.
    pages.dialogs.typed = { { "newName", "renamed.wav" }, { "folderName", "New" }, { "confirmText", "DELETE" },
                            { "projectName", "Another" }, { "inviteEmail", "someone@example.test" }, { "email", "" } };
    pages.dialogs.picked = { { "memberSelect", 0 }, { "actionSelect", 0 }, { "tierSelect", 0 } };
    pages.dialogs.chosenFiles = { take };

    LogReader log;
    for (size_t i = 0; i < leftOpen.size(); ++i)
    {
        SCOPED_TRACE (leftOpen[i].title);
        // A copy: a box the answer opened would move the recorded ones.
        const auto entry = pages.dialogs.shown[boxOf[i]];
        ASSERT_TRUE (entry.dropped);
        const auto boxes = pages.dialogs.shown.size();
        const auto status = pages.files.getStatusText();

        entry.dropped (entry.results[static_cast<size_t> (leftOpen[i].button)]);

        EXPECT_EQ (pages.dialogs.shown.size(), boxes) << pages.dialogs.shown.back().box.title;
        EXPECT_EQ (pages.files.getStatusText(), status);
    }

    ASSERT_TRUE (testsupport::pumpPostedMessages());
    for (const auto& box : leftOpen)
        EXPECT_TRUE (box.request == nullptr || ! log.contains (box.request)) << box.title << ": " << box.request << " sent for B";
}
} // namespace previoususerboxestests
