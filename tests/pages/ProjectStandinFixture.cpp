#include "ProjectStandinFixture.h"

#include "MessagePump.h"

namespace
{
// A JSON string of UTF-8 text. Written out here: the framework's writer
// turns a bell into "\a", which is no JSON.
std::string jsonText (const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            out += std::string ("\\") + c;
        else if (static_cast<unsigned char> (c) < 0x20)
            out += juce::String::formatted ("\\u%04x", static_cast<unsigned char> (c)).toStdString();
        else
            out += c;
    }
    return out + "\"";
}

// The object is left open: each caller appends its own fields and the closing brace, so envelope
// (t) + "}" is a whole body carrying only the token.
std::string envelope (const std::string& token)
{
    return R"({"oauthProvider":"google","oauthToken":)" + jsonText (token);
}
} // namespace

// A details dialog counts as loading only while its member list shows the loading text; a dialog
// with no member list never counts as loading.
bool isLoadingDetails (const ScriptedDialogs::Shown& shown)
{
    const auto* list = shown.extraAs<MemberListComponent>();
    return list != nullptr && list->getMembersText() == "Loading members...";
}

void ProjectStandinTest::SetUp()
{
    if (StandinClient::backendUrl().empty())
        GTEST_SKIP() << "needs the stand-ins (run through ctest)";

    standins.reset();
    standins.configure (R"({"tier":"pro"})");
    backend::setBaseUrlForTesting (StandinClient::backendUrl());
    ASSERT_TRUE (appData.root.createDirectory());
}

void ProjectStandinTest::TearDown()
{
    closePage();
    backend::setBaseUrlForTesting ({});
}

ProjectStandinTest::User ProjectStandinTest::signIn (const std::string& id, const std::string& email, const std::string& name)
{
    // The token is issued for a google identity built from id, email and name; an empty token
    // fails the test, but the user is still returned.
    User user { standins.issueToken ("google", R"({"id":)" + jsonText (id) + R"(,"email":)" + jsonText (email)
                                                   + R"(,"name":)" + jsonText (name) + "}"),
                email };
    EXPECT_FALSE (user.token.empty());
    return user;
}

ProjectListView& ProjectStandinTest::openPage (const User& user)
{
    // Any earlier page goes first, and a new ScriptedDialogs means waits see only dialogs that
    // this page shows.
    closePage();
    dialogs = std::make_shared<ScriptedDialogs>();

    PageServices services;
    services.backend = std::make_shared<BackendClient>();
    services.dialogs = dialogs;

    page = std::make_unique<ProjectListView> (services, appData.root);
    page->setSize (500, 600);
    page->setStorageUsage (200.0, 12.3);
    page->setCredentials ("google", user.token, "u", user.email);
    // This handler only counts changes; the Files page tests replace it with one that also reloads
    // their page.
    page->onProjectsChanged = [this] { ++changes; };
    return *page;
}

void ProjectStandinTest::closePage()
{
    page.reset();
}

std::string ProjectStandinTest::createProject (const User& owner, const std::string& name)
{
    // The returned id comes from project.id in the reply and is empty when that field is missing.
    const auto reply = standins.post ("/api/projects/create", envelope (owner.token) + R"(,"name":)" + jsonText (name) + "}");
    EXPECT_EQ (reply.status, 201) << reply.body;
    return reply.json()["project"]["id"].toString().toStdString();
}

ProjectStandinTest::Team ProjectStandinTest::teamOfTwo()
{
    // The owner creates Band and invites the member as an editor, and the member accepts, so both
    // share projectId.
    Team team { signIn ("own", "owner@example.test"), signIn ("mem", "member@example.test"), {} };
    team.projectId = createProject (team.owner, "Band");
    invite (team.owner, team.projectId, "member@example.test", "editor");
    accept (team.member, team.projectId);
    return team;
}

std::string ProjectStandinTest::invite (const User& owner, const std::string& projectId, const std::string& email,
                                        const std::string& role)
{
    const auto reply = standins.post ("/api/projects/invite", envelope (owner.token) + R"(,"projectId":)" + jsonText (projectId)
                                                                  + R"(,"email":)" + jsonText (email) + R"(,"role":)" + jsonText (role) + "}");
    EXPECT_EQ (reply.status, 201) << reply.body;
    return reply.json()["member"]["id"].toString().toStdString();
}

void ProjectStandinTest::accept (const User& invitee, const std::string& projectId)
{
    // The invitation token is taken from the invitee's own list; if several entries match, the
    // last one wins.
    const auto listed = standins.post ("/api/projects/invitations", envelope (invitee.token) + "}");
    std::string invitationToken;
    const auto answer = listed.json();
    if (const auto* list = answer["invitations"].getArray())
        for (const auto& entry : *list)
            if (entry["projectId"].toString().toStdString() == projectId)
                invitationToken = entry["invitationToken"].toString().toStdString();
    // ASSERT_FALSE returns from accept at once, so no accept is posted without a token.
    ASSERT_FALSE (invitationToken.empty()) << listed.body;

    const auto reply = standins.post ("/api/projects/accept-invite", envelope (invitee.token) + R"(,"projectId":)"
                                                                         + jsonText (projectId) + R"(,"invitationToken":)"
                                                                         + jsonText (invitationToken) + "}");
    ASSERT_EQ (reply.status, 200) << reply.body;
}

std::vector<BackendClient::MemberSummary> ProjectStandinTest::membersOf (const User& user, const std::string& projectId)
{
    const auto reply = standins.post ("/api/projects/members", envelope (user.token) + R"(,"projectId":)" + jsonText (projectId) + "}");
    std::vector<BackendClient::MemberSummary> members;
    const auto answer = reply.json();
    // If the reply has no members array, the result is an empty vector.
    if (const auto* list = answer["members"].getArray())
        for (const auto& entry : *list)
            members.push_back (BackendClient::parseMemberSummary (entry));
    return members;
}

std::optional<BackendClient::MemberSummary> ProjectStandinTest::memberByEmail (const User& user, const std::string& projectId,
                                                                              const std::string& email)
{
    // The first member with that email is returned; nullopt means the user's member list has none.
    for (const auto& m : membersOf (user, projectId))
        if (m.email == email)
            return m;
    return std::nullopt;
}

std::optional<BackendClient::ProjectSummary> ProjectStandinTest::projectOf (const User& user, const std::string& projectId)
{
    // The project is found in the list as this user sees it, so nullopt also covers a project the
    // user cannot see.
    const auto reply = standins.post ("/api/projects/list", envelope (user.token) + "}");
    const auto answer = reply.json();
    if (const auto* list = answer["projects"].getArray())
        for (const auto& entry : *list)
            if (entry["id"].toString().toStdString() == projectId)
                return BackendClient::parseProjectSummary (entry);
    return std::nullopt;
}

ScriptedDialogs::Shown* ProjectStandinTest::loadedDetails (const std::string& projectName)
{
    const auto title = juce::String::fromUTF8 (projectName.c_str());
    // The predicate skips the loading dialog, which carries the same title, so only the form with
    // loaded members is returned.
    return dialogs->waitFor ([title] (const ScriptedDialogs::Shown& s)
    {
        // The loading variant has the same title; it is left for waitFor (isLoadingDetails).
        return s.title == title && s.kind == ScriptedDialogs::Kind::form && ! isLoadingDetails (s);
    });
}

ScriptedDialogs::Shown* ProjectStandinTest::openDetails (const User& user, const std::string& projectId)
{
    // If the user's list lacks the project, the test fails and nullptr is returned without
    // touching the page.
    const auto project = projectOf (user, projectId);
    EXPECT_TRUE (project.has_value()) << projectId;
    if (! project.has_value())
        return nullptr;

    page->showProjectDetails (*project);
    return loadedDetails (project->name);
}
