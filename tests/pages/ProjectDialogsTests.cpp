// The Projects page's dialogs against the stand-in backend: details for the
// owner and for members, invitations, member management, deletion, creation
// and accepting an invitation, each through the page's dialog service.

#include "MessagePump.h"
#include "ProjectRows.h"
#include "ProjectStandinFixture.h"

using testsupport::pumpFor;
using testsupport::pumpUntil;
using Kind = ScriptedDialogs::Kind;
using Icon = ui::DialogService::Icon;

namespace
{
// Text-field names come before choice-field names, each in form order, so comparing the result
// against a list also checks that order.
juce::StringArray fieldNames (const ScriptedDialogs::Shown& shown)
{
    juce::StringArray names;
    for (const auto& f : shown.form.textFields)
        names.add (f.name);
    for (const auto& f : shown.form.choiceFields)
        names.add (f.name);
    return names;
}
} // namespace

//==============================================================================
TEST_F (ProjectStandinTest, DetailsShowMembersToAllAndOwnerControlsToTheOwnerOnly)
{
    const auto owner = signIn ("own", "owner@example.test");
    const auto editor = signIn ("ed", "editor@example.test");
    const auto projectId = createProject (owner, "Band");

    // The owner alone: no one to manage yet.
    openPage (owner);
    // The loading dialog appears first, with only Close and a member count; the loaded dialog then
    // replaces it.
    page->showProjectDetails (*projectOf (owner, projectId));
    auto* loading = dialogs->waitFor (isLoadingDetails);
    ASSERT_NE (loading, nullptr);
    EXPECT_EQ (loading->title, "Band");
    EXPECT_EQ (loading->buttonTexts(), juce::StringArray ("Close"));
    EXPECT_EQ (loading->extraAs<MemberListComponent>()->getCountText(), "Members (1)");

    auto* alone = loadedDetails ("Band");
    ASSERT_NE (alone, nullptr);
    // The page closes the loading dialog itself once the loaded one is shown.
    EXPECT_TRUE (loading->closedByOwner);
    EXPECT_EQ (alone->message, "Storage: 12.3 / 200.0 MB\nYour role: owner");
    EXPECT_EQ (alone->buttonTexts(), juce::StringArray ("Invite", "Delete Project", "Close"));
    EXPECT_EQ (alone->extraAs<MemberListComponent>()->getMembersText(), "owner@example.test - owner");

    // One accepted editor and one still-pending invitation give three members, and the pending one
    // is marked ", pending".
    invite (owner, projectId, "editor@example.test", "editor");
    accept (editor, projectId);
    invite (owner, projectId, "pending@example.test", "editor");

    const auto lines = juce::String ("owner@example.test - owner\neditor@example.test - editor\n"
                                     "pending@example.test - editor, pending");
    struct Case { const char* who; const ProjectStandinTest::User* user; juce::StringArray buttons; juce::StringArray fields; };
    // The owner gets the invite fields and every owner button; the editor only gets Close and no
    // form fields.
    for (const auto& c : { Case { "owner", &owner, { "Invite", "Manage Members...", "Delete Project", "Close" }, { "inviteEmail", "inviteRole" } },
                           Case { "editor", &editor, { "Close" }, {} } })
    {
        openPage (*c.user);
        auto* details = openDetails (*c.user, projectId);
        ASSERT_NE (details, nullptr) << c.who;
        EXPECT_EQ (details->buttonTexts(), c.buttons) << c.who;
        EXPECT_EQ (fieldNames (*details), c.fields) << c.who;
        EXPECT_EQ (details->extraAs<MemberListComponent>()->getCountText(), "Members (3)") << c.who;
        EXPECT_EQ (details->extraAs<MemberListComponent>()->getMembersText(), lines) << c.who;
    }
}

TEST_F (ProjectStandinTest, TheDetailsComeAfterAnEarlyCloseAndAFailureSaysSo)
{
    const auto owner = signIn ("own", "owner@example.test");
    const auto projectId = createProject (owner, "Band");
    openPage (owner);

    // The user closes the loading dialog before the members arrive.
    standins.addFault (R"({"path":"/api/projects/members","delayMs":400})");
    page->showProjectDetails (*projectOf (owner, projectId));
    auto* loading = dialogs->waitFor (isLoadingDetails);
    ASSERT_NE (loading, nullptr);
    dialogs->answer (*loading, 0);
    EXPECT_NE (loadedDetails ("Band"), nullptr);

    // A 500 reply puts the server's message after "Failed to load members: " under an "Error"
    // title, and the page closes the loading dialog.
    standins.addFault (R"({"path":"/api/projects/members","status":500,"body":{"error":"Server error","message":"store offline"}})");
    page->showProjectDetails (*projectOf (owner, projectId));
    auto* error = dialogs->waitForTitle ("Error");
    ASSERT_NE (error, nullptr);
    EXPECT_EQ (error->message, "Failed to load members: store offline");
    EXPECT_EQ (error->icon, Icon::warning);
    auto* secondLoading = dialogs->waitFor (isLoadingDetails);
    ASSERT_NE (secondLoading, nullptr);
    EXPECT_TRUE (secondLoading->closedByOwner);   // closed for the error
}

//==============================================================================
TEST_F (ProjectStandinTest, AnInvitationSendsTheChosenRoleAndAnEmptyAddressAsksAgain)
{
    const auto owner = signIn ("own", "owner@example.test");
    const auto projectId = createProject (owner, "Band");
    openPage (owner);

    struct Case { const char* address; std::map<juce::String, int> choices; const char* role; };
    // Surrounding spaces are trimmed from the address; choice index 1 sends "viewer", and with no
    // choice made the role defaults to "editor".
    for (const auto& c : { Case { "  viewer@example.test ", { { "inviteRole", 1 } }, "viewer" },
                           Case { "editor@example.test", {}, "editor" } })
    {
        const auto changesBefore = changes;
        auto* details = openDetails (owner, projectId);
        ASSERT_NE (details, nullptr);
        dialogs->click (*details, "Invite", { { "inviteEmail", c.address } }, c.choices);

        auto* invited = dialogs->waitForTitle ("Invited");
        ASSERT_NE (invited, nullptr) << c.role;
        EXPECT_EQ (invited->message, "Invitation sent!");
        EXPECT_EQ (invited->icon, Icon::info);
        // Each sent invitation raises the fixture's change count by exactly one.
        EXPECT_TRUE (pumpUntil ([&] { return changes == changesBefore + 1; }));

        const auto member = memberByEmail (owner, projectId, juce::String (c.address).trim().toStdString());
        ASSERT_TRUE (member.has_value()) << c.address;
        EXPECT_EQ (member->role, c.role);
        EXPECT_EQ (member->status, "pending");
    }

    // Only spaces: the address is asked for, then the details open again.
    const auto invitesBefore = requestCount ("/api/projects/invite");
    auto* details = openDetails (owner, projectId);
    ASSERT_NE (details, nullptr);
    dialogs->click (*details, "Invite", { { "inviteEmail", "   " } });
    auto* required = dialogs->waitForTitle ("Email Required");
    ASSERT_NE (required, nullptr);
    EXPECT_EQ (required->message, "Please enter an email address to invite.");
    dialogs->answer (*required, 0);
    EXPECT_NE (loadedDetails ("Band"), nullptr);
    EXPECT_EQ (requestCount ("/api/projects/invite"), invitesBefore);
}

//==============================================================================
struct MemberChange
{
    const char* name;
    // From the cases: 1 sets the member as viewer, 2 removes, 3 transfers ownership, and 0 on an
    // editor reports no change.
    int action;                  // index in "actionSelect"
    const char* confirmButton;   // on the confirmation box; null when there is none
    // Receives the member as the owner sees them and the former owner as the member sees them,
    // since a transfer changes who can list whom.
    std::function<void (const std::optional<BackendClient::MemberSummary>& member,
                        const std::optional<BackendClient::MemberSummary>& formerOwner)> check;
    // Whether the change count must reach one; a cancelled removal leaves it at zero.
    bool changed;
};

class MemberChanges : public ProjectStandinTest, public ::testing::WithParamInterface<MemberChange> {};

TEST_P (MemberChanges, GoThroughAndReopenTheDetails)
{
    const auto& c = GetParam();
    // The member is an accepted editor, as the single memberSelect item shows.
    const auto [owner, member, projectId] = teamOfTwo();

    openPage (owner);
    auto* details = openDetails (owner, projectId);
    ASSERT_NE (details, nullptr);
    dialogs->click (*details, "Manage Members...");

    auto* manage = dialogs->waitForTitle ("Manage Members");
    ASSERT_NE (manage, nullptr);
    // One choice field for memberSelect, the other for actionSelect.
    ASSERT_EQ (manage->form.choiceFields.size(), 2u);
    EXPECT_EQ (manage->form.choiceFields[0].items, juce::StringArray ("member@example.test (editor)"));
    dialogs->click (*manage, "Apply", {}, { { "memberSelect", 0 }, { "actionSelect", c.action } });

    // Setting a role needs no confirmation; removal and transfer show a warning choice first.
    if (c.confirmButton != nullptr)
    {
        auto* confirm = dialogs->waitFor ([] (const auto& s) { return s.kind == Kind::choice; });
        ASSERT_NE (confirm, nullptr);
        EXPECT_EQ (confirm->icon, Icon::warning);
        dialogs->click (*confirm, c.confirmButton);
    }

    // The details open again from the record taken before the change: the
    // owner's controls stay even after handing the project on.
    auto* reopened = loadedDetails ("Band");
    ASSERT_NE (reopened, nullptr);
    EXPECT_TRUE (reopened->buttonTexts().contains ("Invite"));

    // Member changes also reopen the details afterwards, and the count below rises only when the
    // backend made the change.
    c.check (memberByEmail (owner, projectId, "member@example.test"), memberByEmail (member, projectId, "owner@example.test"));
    EXPECT_EQ (changes, c.changed ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P (ProjectStandin, MemberChanges, ::testing::Values (
    MemberChange { "SetAsViewer", 1, nullptr,
                   [] (const auto& m, const auto&) { ASSERT_TRUE (m); EXPECT_EQ (m->role, "viewer"); }, true },
    MemberChange { "Remove", 2, "Remove",
                   [] (const auto& m, const auto&) { EXPECT_FALSE (m.has_value()); }, true },
    MemberChange { "RemoveCancelled", 2, "Cancel",
                   [] (const auto& m, const auto&) { ASSERT_TRUE (m); EXPECT_EQ (m->role, "editor"); }, false },
    MemberChange { "TransferOwnership", 3, "Transfer",
                   [] (const auto&, const auto& formerOwner) { ASSERT_TRUE (formerOwner); EXPECT_EQ (formerOwner->role, "editor"); }, true }),
    [] (const auto& info) { return std::string (info.param.name); });

// Neither action can change anything here: the only member is a pending editor, so the page
// answers locally and sends no request.
TEST_F (ProjectStandinTest, ManageMembersRefusesWhatNeedsNoRequest)
{
    const auto owner = signIn ("own", "owner@example.test");
    const auto projectId = createProject (owner, "Band");
    invite (owner, projectId, "pending@example.test", "editor");

    openPage (owner);
    struct Case { int action; const char* title; const char* message; Icon icon; const char* path; };
    for (const auto& c : { Case { 0, "No Change", "Member is already an editor.", Icon::info, "/api/projects/update-role" },
                           Case { 3, "Cannot Transfer", "Member must accept their invitation first.", Icon::warning,
                                  "/api/projects/transfer-ownership" } })
    {
        auto* details = openDetails (owner, projectId);
        ASSERT_NE (details, nullptr);
        dialogs->click (*details, "Manage Members...");
        auto* manage = dialogs->waitForTitle ("Manage Members");
        ASSERT_NE (manage, nullptr);
        EXPECT_EQ (manage->form.choiceFields[0].items, juce::StringArray ("pending@example.test (editor) [pending]"));
        // memberSelect is left unset; the only item is selected.
        dialogs->click (*manage, "Apply", {}, { { "actionSelect", c.action } });

        auto* box = dialogs->waitForTitle (c.title);
        ASSERT_NE (box, nullptr) << c.title;
        EXPECT_EQ (box->message, c.message);
        EXPECT_EQ (box->icon, c.icon);
        EXPECT_EQ (requestCount (c.path), 0) << c.path;
    }
}

//==============================================================================
struct DeletionWord
{
    const char* name;
    const char* typed;
    bool deletes;
};

class DeletionWords : public ProjectStandinTest, public ::testing::WithParamInterface<DeletionWord> {};

// The first question needs "Delete Everything", then the typed word must match DELETE after
// trimming, in any letter case. A longer word, an empty field or a space inside it cancels the
// deletion without a request.
TEST_P (DeletionWords, OnlyTheWordDeleteConfirms)
{
    const auto owner = signIn ("own", "owner@example.test");
    const auto projectId = createProject (owner, "Band");
    openPage (owner);

    auto* details = openDetails (owner, projectId);
    ASSERT_NE (details, nullptr);
    dialogs->click (*details, "Delete Project");

    auto* first = dialogs->waitForTitle ("Delete Project");
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->message, "This will permanently delete project \"Band\", all its files, and remove all collaborators."
                               "\n\nThis action CANNOT be undone.\n\nAre you sure?");
    dialogs->click (*first, "Delete Everything");

    auto* final = dialogs->waitForTitle ("Final Confirmation");
    ASSERT_NE (final, nullptr);
    ASSERT_EQ (final->form.textFields.size(), 1u);
    // The confirmation field takes focus.
    EXPECT_TRUE (final->form.textFields[0].takesFocus);
    dialogs->click (*final, "Confirm Delete", { { "confirmText", GetParam().typed } });

    if (GetParam().deletes)
    {
        EXPECT_TRUE (pumpUntil ([&] { return changes == 1; }));
        EXPECT_FALSE (projectOf (owner, projectId).has_value());
        EXPECT_EQ (dialogs->count ("Cancelled"), 0);
    }
    else
    {
        auto* cancelled = dialogs->waitForTitle ("Cancelled");
        ASSERT_NE (cancelled, nullptr);
        EXPECT_EQ (cancelled->message, "You did not type DELETE correctly. Project was NOT deleted.");
        EXPECT_TRUE (projectOf (owner, projectId).has_value());
        EXPECT_EQ (requestCount ("/api/projects/delete"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P (ProjectStandin, DeletionWords, ::testing::Values (
    DeletionWord { "LowerCase", "delete", true }, DeletionWord { "UpperCaseInSpaces", "  DELETE  ", true },
    DeletionWord { "MixedCaseInTabAndSpace", "\tDelete ", true }, DeletionWord { "LongerWord", "DELETED", false },
    DeletionWord { "Nothing", "", false }, DeletionWord { "SpaceInside", "DEL ETE", false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (ProjectStandinTest, CancellingTheFirstDeletionQuestionEndsQuietly)
{
    const auto owner = signIn ("own", "owner@example.test");
    const auto projectId = createProject (owner, "Band");
    openPage (owner);

    auto* details = openDetails (owner, projectId);
    ASSERT_NE (details, nullptr);
    dialogs->click (*details, "Delete Project");
    auto* first = dialogs->waitForTitle ("Delete Project");
    ASSERT_NE (first, nullptr);
    dialogs->click (*first, "Cancel");

    // Leaves time for any late dialog to appear; the last one shown must still be the first
    // question.
    pumpFor (std::chrono::milliseconds (300));
    EXPECT_EQ (dialogs->count ("Final Confirmation"), 0);
    EXPECT_EQ (dialogs->shown.back().get(), first);
}

//==============================================================================
struct Refusal
{
    const char* name;
    const char* path;
    const char* title;
    // Drives the dialogs from the opened details up to the request under test.
    std::function<void (ScriptedDialogs&, ScriptedDialogs::Shown& details)> reach;
};

class RefusedChanges : public ProjectStandinTest, public ::testing::WithParamInterface<Refusal> {};

// A 200 reply whose body has success false must be treated as a failure. It shows the fixed
// message, counts no change, and does not reopen the details.
TEST_P (RefusedChanges, ASuccessFlagOfFalseIsReportedAsAFailure)
{
    const auto [owner, member, projectId] = teamOfTwo();

    openPage (owner);
    auto* details = openDetails (owner, projectId);
    ASSERT_NE (details, nullptr);

    // The fault JSON is built by splicing the case's path into a fixed text.
    standins.addFault (R"({"path":")" + std::string (GetParam().path) + R"(","status":200,"body":{"success":false}})");
    GetParam().reach (*dialogs, *details);

    auto* failure = dialogs->waitForTitle (GetParam().title);
    ASSERT_NE (failure, nullptr);
    EXPECT_EQ (failure->icon, Icon::warning);
    EXPECT_EQ (failure->message, "The server did not confirm the change. Please try again.");

    pumpFor (std::chrono::milliseconds (300));
    EXPECT_EQ (changes, 0);
    // Two dialogs titled "Band" (loading, then loaded) means no third one appeared after the
    // refusal.
    EXPECT_EQ (dialogs->count ("Band"), 2);   // the first loading and loaded details: no reopening as if it had worked
}

namespace
{
// Opens Manage Members, applies the action to the default member and answers the confirmation; an
// ASSERT failing here ends only this helper, and the test records the failure.
void manageAndConfirm (ScriptedDialogs& dialogs, ScriptedDialogs::Shown& details, int action, const char* button)
{
    dialogs.click (details, "Manage Members...");
    auto* manage = dialogs.waitForTitle ("Manage Members");
    ASSERT_NE (manage, nullptr);
    dialogs.click (*manage, "Apply", {}, { { "actionSelect", action } });
    auto* confirm = dialogs.waitFor ([] (const auto& s) { return s.kind == Kind::choice; });
    ASSERT_NE (confirm, nullptr);
    dialogs.click (*confirm, button);
}
} // namespace

INSTANTIATE_TEST_SUITE_P (ProjectStandin, RefusedChanges, ::testing::Values (
    Refusal { "Removal", "/api/projects/remove-member", "Remove Failed",
              [] (auto& d, auto& details) { manageAndConfirm (d, details, 2, "Remove"); } },
    Refusal { "Transfer", "/api/projects/transfer-ownership", "Transfer Failed",
              [] (auto& d, auto& details) { manageAndConfirm (d, details, 3, "Transfer"); } },
    Refusal { "Deletion", "/api/projects/delete", "Delete Failed",
              [] (auto& d, auto& details)
              {
                  d.click (details, "Delete Project");
                  auto* first = d.waitForTitle ("Delete Project");
                  ASSERT_NE (first, nullptr);
                  d.click (*first, "Delete Everything");
                  auto* final = d.waitForTitle ("Final Confirmation");
                  ASSERT_NE (final, nullptr);
                  d.click (*final, "Confirm Delete", { { "confirmText", "DELETE" } });
              } }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
struct FailedChange
{
    const char* name;
    const char* path;
    const char* title;
    bool fromTheInvitations;     // reached from the invitee's invitations list, not the owner's details
    // details is null for the invitation case, whose action starts from the page instead.
    std::function<void (ScriptedDialogs&, ScriptedDialogs::Shown* details, ProjectListView& page)> reach;
};

// Prints only the name, so googletest does not print the case's raw contents.
void PrintTo (const FailedChange& c, std::ostream* os) { *os << c.name; }

class FailedChanges : public ProjectStandinTest, public ::testing::WithParamInterface<FailedChange> {};

// A 500 reply shows the server's message verbatim under the action's own title. The request is
// sent once and not retried, and no change is counted.
TEST_P (FailedChanges, ShowTheServersMessageUnderTheirTitleAndChangeNothing)
{
    const auto& c = GetParam();
    const auto [owner, member, projectId] = teamOfTwo();

    ScriptedDialogs::Shown* details = nullptr;
    if (c.fromTheInvitations)
    {
        // A second project gives the member exactly one pending invitation; refresh() fetches it,
        // and the wait lets it arrive.
        invite (owner, createProject (owner, "Mix"), "member@example.test", "viewer");
        openPage (member);
        page->refresh();
        ASSERT_TRUE (pumpUntil ([&] { return page->getInvitations().size() == 1; }));
    }
    else
    {
        openPage (owner);
        details = openDetails (owner, projectId);
        ASSERT_NE (details, nullptr);
    }

    // Counted after the setup, so requests made while building the team are excluded.
    const auto sentBefore = requestCount (c.path);
    standins.addFault (R"({"path":")" + std::string (c.path) + R"(","status":500,"body":{"error":"Server error","message":"store offline"}})");
    c.reach (*dialogs, details, *page);

    auto* failure = dialogs->waitForTitle (c.title);
    ASSERT_NE (failure, nullptr);
    EXPECT_EQ (failure->icon, Icon::warning);
    EXPECT_EQ (failure->message, "store offline");
    EXPECT_EQ (requestCount (c.path), sentBefore + 1) << "one request, not sent again";

    pumpFor (std::chrono::milliseconds (300));
    EXPECT_EQ (changes, 0);
}

INSTANTIATE_TEST_SUITE_P (ProjectStandin, FailedChanges, ::testing::Values (
    FailedChange { "Invite", "/api/projects/invite", "Invite Failed", false,
                   [] (auto& d, auto* details, auto&) { d.click (*details, "Invite", { { "inviteEmail", "new@example.test" } }); } },
    FailedChange { "Update", "/api/projects/update-role", "Update Failed", false,
                   [] (auto& d, auto* details, auto&)
                   {
                       d.click (*details, "Manage Members...");
                       auto* manage = d.waitForTitle ("Manage Members");
                       ASSERT_NE (manage, nullptr);
                       d.click (*manage, "Apply", {}, { { "actionSelect", 1 } });   // "Set as Viewer"
                   } },
    FailedChange { "Remove", "/api/projects/remove-member", "Remove Failed", false,
                   [] (auto& d, auto* details, auto&) { manageAndConfirm (d, *details, 2, "Remove"); } },
    FailedChange { "Transfer", "/api/projects/transfer-ownership", "Transfer Failed", false,
                   [] (auto& d, auto* details, auto&) { manageAndConfirm (d, *details, 3, "Transfer"); } },
    FailedChange { "Accept", "/api/projects/accept-invite", "Accept Failed", true,
                   [] (auto&, auto*, ProjectListView& page)
                   {
                       // A synthetic click event so the invitations list model's handler can be
                       // called directly for row 0.
                       const auto click = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f,
                                                            0.0f, 0.0f, 0.0f, &page, &page, juce::Time::getCurrentTime(), {},
                                                            juce::Time::getCurrentTime(), 1, false);
                       page.getInvitationsList().getModel()->listBoxItemClicked (0, click);
                   } }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (ProjectStandinTest, CreatingAProjectListsItAndTellsTheEditor)
{
    const auto owner = signIn ("own", "owner@example.test");
    standins.configure (R"({"tier":"free"})");   // one project allowed
    openPage (owner);

    // Calls the button's handler directly, without a real click.
    page->getNewProjectButton().onClick();
    auto* create = dialogs->waitForTitle ("Create Project");
    ASSERT_NE (create, nullptr);
    EXPECT_EQ (create->icon, Icon::question);
    EXPECT_EQ (fieldNames (*create), juce::StringArray ("projectName"));
    // The surrounding spaces are trimmed from the stored project name.
    dialogs->click (*create, "Create", { { "projectName", "  Album Sessions  " } });

    EXPECT_TRUE (pumpUntil ([&] { return changes == 1 && page->getProjects().size() == 1; }));
    EXPECT_EQ (page->getProjects().front().name, "Album Sessions");
    EXPECT_FALSE (page->isShowingEmptyNotice());

    // Refused here, before any request; then refused by the backend's plan.
    const auto createsBefore = requestCount ("/api/projects/create");
    struct Case { const char* name; const char* title; };
    // The first name is refused by the page as "Invalid Name" without a request. The second
    // reaches the backend, whose free tier already holds one project, so the create count rises by
    // one only.
    for (const auto& c : { Case { "Bad\x01Name", "Invalid Name" }, Case { "Second", "Create Failed" } })
    {
        page->showCreateProjectDialog();
        auto* again = dialogs->waitForTitle ("Create Project");
        ASSERT_NE (again, nullptr);
        dialogs->click (*again, "Create", { { "projectName", c.name } });
        auto* box = dialogs->waitForTitle (c.title);
        ASSERT_NE (box, nullptr) << c.name;
        EXPECT_EQ (box->icon, Icon::warning);
    }
    EXPECT_EQ (requestCount ("/api/projects/create"), createsBefore + 1);
    // The final box carries the backend's reason.
    EXPECT_EQ (dialogs->shown.back()->message, "Your plan allows 1 project(s)");
    EXPECT_EQ (changes, 1);
}

TEST_F (ProjectStandinTest, AcceptingAnInvitationJoinsTheProjectAndTellsTheEditor)
{
    // The display name and project name hold escaped bytes that the listed invitation text leaves
    // out, as the expected string shows.
    const auto owner = signIn ("own", "owner@example.test", "Dana \xe2\x80\xae" "Owner");
    const auto guest = signIn ("gst", "guest@example.test");
    const auto projectId = createProject (owner, "Mix\xe2\x80\x8f Night\x07");
    invite (owner, projectId, "guest@example.test", "viewer");

    openPage (guest);
    page->refresh();
    ASSERT_TRUE (pumpUntil ([&] { return page->getInvitations().size() == 1; }));
    EXPECT_TRUE (page->getInvitationsList().isVisible());
    EXPECT_EQ (pages::rows::invitationText (page->getInvitations().front()), "Mix Night (from Dana Owner)");

    const auto click = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                         page.get(), page.get(), juce::Time::getCurrentTime(), {},
                                         juce::Time::getCurrentTime(), 1, false);
    page->getInvitationsList().getModel()->listBoxItemClicked (0, click);

    auto* accepted = dialogs->waitForTitle ("Invitation Accepted");
    ASSERT_NE (accepted, nullptr);
    EXPECT_EQ (accepted->message, "You've joined project: Mix Night");
    EXPECT_EQ (accepted->icon, Icon::info);
    // After joining, the project is listed, the invitation is gone and the invitations list is
    // hidden.
    EXPECT_TRUE (pumpUntil ([&] { return changes == 1 && page->getProjects().size() == 1 && page->getInvitations().empty(); }));
    EXPECT_FALSE (page->getInvitationsList().isVisible());

    // The project's details show the cleaned name too; the raw one is sent.
    page->getProjectList().getModel()->listBoxItemClicked (0, click);
    // A viewer's details show only Close; the lookup skips the loading dialog of the same title.
    auto* details = dialogs->waitFor ([] (const auto& s) { return s.title == "Mix Night" && ! isLoadingDetails (s); });
    ASSERT_NE (details, nullptr);
    EXPECT_EQ (details->buttonTexts(), juce::StringArray ("Close"));
    EXPECT_EQ (page->getProjects().front().id, projectId);
}

//==============================================================================
TEST_F (ProjectStandinTest, TheFirstShowingAsksOnlyForInvitationsAndLaterOnesForBoth)
{
    const auto owner = signIn ("own", "owner@example.test");
    createProject (owner, "Band");
    auto& shownPage = openPage (owner);
    // A one-entry list supplied from elsewhere makes the first showing skip the project list
    // request and only ask for invitations.
    shownPage.setProjects (std::vector<BackendClient::ProjectSummary> (1));   // the Files page's list came first

    const auto requests = [&] { return std::make_pair (requestCount ("/api/projects/list"), requestCount ("/api/projects/invitations")); };
    shownPage.setVisible (true);
    // Waits for the requests to be counted as none for the list and one for invitations.
    EXPECT_TRUE (pumpUntil ([&] { return requests() == std::make_pair (0, 1); }));

    shownPage.setVisible (false);
    // Hiding and showing again asks for both, and the real project's name then replaces the blank
    // entry.
    shownPage.setVisible (true);
    EXPECT_TRUE (pumpUntil ([&] { return requests() == std::make_pair (1, 2) && shownPage.getProjects().front().name == "Band"; }));
}

// A create dialog is open and the details are still loading when the page closes. Answering the
// dialog then sends nothing, and the delayed members reply opens nothing.
TEST_F (ProjectStandinTest, AnswersAndResultsAfterThePageWentDoNothing)
{
    const auto owner = signIn ("own", "owner@example.test");
    const auto projectId = createProject (owner, "Band");
    openPage (owner);

    page->showCreateProjectDialog();
    auto* create = dialogs->waitForTitle ("Create Project");
    ASSERT_NE (create, nullptr);

    standins.addFault (R"({"path":"/api/projects/members","delayMs":300})");
    page->showProjectDetails (*projectOf (owner, projectId));
    ASSERT_NE (dialogs->waitFor (isLoadingDetails), nullptr);

    closePage();
    dialogs->click (*create, "Create", { { "projectName", "Late" } });
    // 800 ms is longer than the 300 ms delay, so the late reply has arrived by the checks.
    pumpFor (std::chrono::milliseconds (800));

    EXPECT_EQ (requestCount ("/api/projects/create"), 1);   // the fixture's own
    // Only the create dialog and the loading details were ever shown.
    EXPECT_EQ (dialogs->shown.size(), 2u);                  // no details, no box
}

//==============================================================================
namespace
{
// Index 0 of JUCE's modal manager is the topmost modal component; the cast gives null when that
// component is not an AlertWindow.
juce::AlertWindow* topAlertWindow()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    return modal.getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0)) : nullptr;
}

// Searches direct children only; a null window yields no children and so null.
MemberListComponent* memberListIn (juce::Component* window)
{
    for (auto* child : window != nullptr ? window->getChildren() : juce::Array<juce::Component*>())
        if (auto* list = dynamic_cast<MemberListComponent*> (child))
            return list;
    return nullptr;
}
} // namespace

// Uses JUCE's own alert windows and a real BackendClient instead of the scripted dialogs.
TEST_F (ProjectStandinTest, InRealWindowsTheLoadedDetailsReplaceTheLoadingOnes)
{
    const auto owner = signIn ("own", "owner@example.test");
    const auto projectId = createProject (owner, "Band");
    invite (owner, projectId, "pending@example.test", "viewer");

    auto windows = std::make_shared<ui::JuceDialogService>();
    PageServices services;
    services.backend = std::make_shared<BackendClient>();
    services.dialogs = windows;
    ProjectListView realPage (services, appData.root);
    realPage.setCredentials ("google", owner.token, "u", owner.email);

    standins.addFault (R"({"path":"/api/projects/members","delayMs":300})");
    realPage.showProjectDetails (*projectOf (owner, projectId));

    // SafePointer turns null once the loading window is deleted, which the wait below relies on.
    juce::Component::SafePointer<juce::AlertWindow> loading (topAlertWindow());
    ASSERT_NE (loading.getComponent(), nullptr);
    EXPECT_EQ (loading->getName(), "Band");
    ASSERT_NE (memberListIn (loading), nullptr);
    EXPECT_EQ (memberListIn (loading)->getMembersText(), "Loading members...");

    // Done once the loading window has been deleted and a new topmost alert holds a member list.
    ASSERT_TRUE (pumpUntil ([&] { return loading == nullptr && memberListIn (topAlertWindow()) != nullptr; }));
    auto* loaded = topAlertWindow();
    EXPECT_EQ (memberListIn (loaded)->getMembersText(),
               "owner@example.test - owner\npending@example.test - viewer, pending");
    EXPECT_NE (loaded->getTextEditor ("inviteEmail"), nullptr);
    EXPECT_NE (loaded->getComboBoxComponent ("inviteRole"), nullptr);
    // Exactly one window is open: the loaded details replaced the loading ones instead of opening
    // on top.
    EXPECT_EQ (windows->getNumOpenWindows(), 1);

    // closeAll must leave no alert window modal.
    windows->closeAll();
    EXPECT_EQ (topAlertWindow(), nullptr);
}
