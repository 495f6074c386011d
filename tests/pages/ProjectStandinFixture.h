#pragma once

// A Projects page signed in against the stand-in backend, with its dialogs
// answered by the test, and the stand-in driven directly to set the scene.

#include "BackendClient.h"
#include "MemberListComponent.h"
#include "PageServices.h"
#include "ProjectListView.h"
#include "ScriptedDialogs.h"
#include "StandinClient.h"
#include "TempFolder.h"

#include <BackendBaseUrl.h>

class ProjectStandinTest : public ::testing::Test
{
protected:
    struct User
    {
        std::string token, email;
    };

    void SetUp() override;
    void TearDown() override;

    /** A signed-in user of the stand-in; ids keep the accounts apart. */
    User signIn (const std::string& id, const std::string& email, const std::string& name = "Tester");

    /** The page of user, signed in, its dialogs answered through dialogs. */
    ProjectListView& openPage (const User& user);
    void closePage();

    std::string createProject (const User& owner, const std::string& name);

    /** "Band", owned by owner@example.test, whose member member@example.test
        (an editor) has accepted. */
    struct Team
    {
        User owner, member;
        std::string projectId;
    };
    Team teamOfTwo();
    std::string invite (const User& owner, const std::string& projectId, const std::string& email, const std::string& role);
    void accept (const User& invitee, const std::string& projectId);

    std::vector<BackendClient::MemberSummary> membersOf (const User& user, const std::string& projectId);
    std::optional<BackendClient::MemberSummary> memberByEmail (const User& user, const std::string& projectId,
                                                               const std::string& email);
    /** The project as the user's list gives it; empty when not listed. */
    std::optional<BackendClient::ProjectSummary> projectOf (const User& user, const std::string& projectId);

    int requestCount (const std::string& path) { return standins.requestsTo (path).size(); }

    /** The next details dialog of the project once its members loaded (the
        loading one before it is skipped). */
    ScriptedDialogs::Shown* loadedDetails (const std::string& projectName);

    /** Opens the project's details on the page and returns the loaded dialog. */
    ScriptedDialogs::Shown* openDetails (const User& user, const std::string& projectId);

    StandinClient standins;
    testsupport::TempFolder appData;
    std::shared_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<ProjectListView> page;
    int changes = 0;   // onProjectsChanged calls
};

/** True for the loading variant of a details dialog. */
bool isLoadingDetails (const ScriptedDialogs::Shown& shown);
