// The Projects page after one user signed out and the next signed in: an
// answer to a request made for the user before, arriving late, changes
// nothing the page shows for the next one.

#include "MessagePump.h"
#include "ProjectStandinFixture.h"

using testsupport::pumpUntil;

namespace
{
struct LateAnswer
{
    const char* name;
    const char* path;
};

void PrintTo (const LateAnswer& a, std::ostream* os) { *os << a.name; }

class LateAnswers : public ProjectStandinTest, public ::testing::WithParamInterface<LateAnswer>
{
protected:
    std::vector<std::string> projectNames()
    {
        std::vector<std::string> names;
        for (const auto& project : page->getProjects())
            names.push_back (project.name);
        return names;
    }

    std::vector<std::string> invitationNames()
    {
        std::vector<std::string> names;
        for (const auto& invitation : page->getInvitations())
            names.push_back (invitation.projectName);
        return names;
    }
};
} // namespace

TEST_P (LateAnswers, OfTheUserBeforeChangeNothingForTheNext)
{
    const auto userA = signIn ("a", "a@example.test");
    const auto userB = signIn ("b", "b@example.test");
    const auto owner = signIn ("own", "owner@example.test");
    createProject (userA, "A's band");
    createProject (userB, "B's band");
    invite (owner, createProject (owner, "For A"), "a@example.test", "viewer");
    invite (owner, createProject (owner, "For B"), "b@example.test", "viewer");

    // A's request of this kind answers late.
    auto& shown = openPage (userA);
    standins.addFault (R"({"path":")" + std::string (GetParam().path) + R"(","count":1,"delayMs":1500})");
    shown.refresh();

    // A logs out and B signs in, as the editor hands them over.
    shown.forgetSignedInUser();
    shown.setCredentials ("google", userB.token, "b", userB.email);
    shown.refresh();
    ASSERT_TRUE (pumpUntil ([&]
    {
        return projectNames() == std::vector<std::string> { "B's band" }
            && invitationNames() == std::vector<std::string> { "For B" };
    }));

    // A's answer leaves the stand-in; a request sent after that, through the
    // same client and the same two turns of the loop, comes back after it.
    ASSERT_TRUE (pumpUntil ([&]
    {
        const auto sent = standins.requestsTo (GetParam().path);
        return ! sent.isEmpty() && ! sent[0]["status"].isVoid();
    }));
    shown.showProjectDetails (shown.getProjects().front());
    ASSERT_NE (loadedDetails ("B's band"), nullptr);

    EXPECT_EQ (projectNames(), std::vector<std::string> { "B's band" });
    EXPECT_EQ (invitationNames(), std::vector<std::string> { "For B" });
}

INSTANTIATE_TEST_SUITE_P (ProjectStandin, LateAnswers, ::testing::Values (
    LateAnswer { "ProjectList", "/api/projects/list" },
    LateAnswer { "Invitations", "/api/projects/invitations" }),
    [] (const auto& info) { return std::string (info.param.name); });
