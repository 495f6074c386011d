// An access token the backend refuses in the middle of a session, against
// the stand-ins: the stand-in issues the session's token already expired,
// and answers the user's initialisation itself, so that the pages' own
// requests are the first to be refused.

#include "SessionTestSupport.h"

#include "AccountView.h"
#include "FileManagerView.h"
#include "ProcessSession.h"
#include "ProjectListView.h"

#include <gtest/gtest.h>

namespace tokenrenewaltests
{
using namespace editortest;
using namespace sessiontest;

namespace
{
class TokenRenewal : public StandinSessionTest
{
protected:
    /** A stored Google credential whose access token the backend already
        counts as expired, while the record says it has an hour left; the
        user owns a project and has a pending invitation. The session starts
        without asking the backend about the token. */
    void storeExpiredCredential (TestRoots& into)
    {
        standin.configure (R"({"accessTokenLifetimeSeconds":-60})");
        tokens = issueTokens (standin, "google");
        standin.configure (R"({"accessTokenLifetimeSeconds":3600,"tier":"pro"})");
        ASSERT_FALSE (tokens.refreshToken.empty());
        into.storeCredential (OAuthProvider::google, tokens);

        // The same user with a token that works, to set the scene.
        const auto sameUser = issueTokens (standin, "google");
        createProject (standin, sameUser, "Band");
        const auto owner = issueTokens (standin, "google", R"({"id":"owner-1","email":"owner@example.test"})");
        invite (standin, owner, createProject (standin, owner, "Theirs"), tokens.email);

        standin.addFault (R"({"path":"/api/user/initialize","count":1,"status":200,"body":)"
                          R"({"userId":"u-1","status":"active","verified":true,"tier":"pro","minPluginVersion":"0.7.0"}})");
    }

    /** The editor's Projects page reloads and its Account page asks for the
        billing portal: with the editor's invitations fetch, three requests of
        two pages and the editor, all with the expired token. */
    void askFromEveryPage (LoginDialogJUCE& editor)
    {
        projectsPageOf (editor).refresh();
        accountPageOf (editor).showPlanOptions();
    }

    int tokenRefreshes() { return standin.requestsTo ("/api/auth/token-exchange").size(); }

    int refusals (const std::string& path)
    {
        int refused = 0;
        for (const auto& request : standin.requestsTo (path))
            refused += static_cast<int> (request["status"]) == 401 ? 1 : 0;
        return refused;
    }

    TestRoots roots;
    IssuedTokens tokens;
};
} // namespace

TEST_F (TokenRenewal, RequestsOfEveryPageRefusedTogetherRenewTheTokenOnceAndSucceed)
{
    storeExpiredCredential (roots);
    LogReader log;
    ViewRef editor (makeEditor (roots));
    ASSERT_TRUE (pumpUntil ([&] { return tabsOf (*editor)->isVisible(); }));
    askFromEveryPage (*editor);

    auto& projects = projectsPageOf (*editor);
    ASSERT_TRUE (pumpUntil ([&]
    {
        return projects.getProjects().size() == 1 && projects.getInvitations().size() == 1 && ! roots.dialogs->opened.empty();
    })) << log.text();

    EXPECT_EQ (tokenRefreshes(), 1) << "one refresh for every request refused";
    for (const auto* path : { "/api/projects/list", "/api/projects/invitations", "/api/subscription/portal" })
        EXPECT_GE (refusals (path), 1) << path << ": refused first, then sent again";
    EXPECT_TRUE (juce::String (roots.dialogs->opened[0]).contains ("/billing/portal/"));

    // The user sees no failure.
    EXPECT_TRUE (roots.dialogs->shown.empty());
    for (const auto* failure : { "Failed to list projects", "Failed to list invitations", "Pre-fetch invitations failed",
                                 "Failed to get portal URL" })
        EXPECT_FALSE (log.contains (failure)) << failure;

    // The renewed token is the credential's and the process's: a later
    // editor starts with it.
    const auto stored = roots.store->loadToken (OAuthProvider::google);
    ASSERT_TRUE (stored.has_value());
    EXPECT_NE (stored->accessToken, tokens.accessToken);
    EXPECT_EQ (getProcessSession().accessToken, stored->accessToken);
    EXPECT_EQ (log.count ("Backend refused the access token (401), refreshing it once"), 1);
}

TEST_F (TokenRenewal, ARefreshRefusedForGoodSignsOutAndOneThatFailsForNowKeepsTheSession)
{
    // The refresh answers late, so that every request refused meanwhile, on
    // however busy a machine, waits for its answer.
    const struct { const char* refreshFault; bool signsOut; } cases[] {
        { R"({"delayMs":1000,"status":400,"body":{"error":"invalid_grant","error_description":"Token has been expired or revoked."}})", true },
        { R"({"delayMs":1000,"status":503,"body":{"error":"temporarily_unavailable"}})", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.refreshFault);
        standin.reset();
        getProcessSession() = {};
        TestRoots caseRoots;
        storeExpiredCredential (caseRoots);

        auto fault = juce::JSON::parse (c.refreshFault);
        fault.getDynamicObject()->setProperty ("path", "/api/auth/token-exchange");
        standin.addFault (juce::JSON::toString (fault, true).toStdString());

        LogReader log;
        ViewRef editor (makeEditor (caseRoots));
        auto* tabs = tabsOf (*editor);
        ASSERT_TRUE (pumpUntil ([&] { return tabs->isVisible(); }));
        askFromEveryPage (*editor);

        if (c.signsOut)
        {
            ASSERT_TRUE (pumpUntil ([&] { return showsSignInButtons (*editor); }));
            EXPECT_FALSE (tabs->isVisible());
            EXPECT_EQ (visibleStatus (*editor), "");
            EXPECT_FALSE (caseRoots.store->loadToken (OAuthProvider::google).has_value());
            EXPECT_TRUE (log.containsInOrder ({ "Deleted the refused credential for provider: google",
                                                "No Keychain token left to clear for provider: google" }));
            EXPECT_FALSE (log.contains ("Kept Keychain token")) << "the record just deleted was reported kept";
            EXPECT_FALSE (getProcessSession().valid);
            EXPECT_TRUE (projectsPageOf (*editor).getProjects().empty());
        }
        else
        {
            ASSERT_TRUE (pumpUntil ([&] { return log.contains ("Kept the stored credential for provider: google"); }));
            EXPECT_TRUE (tabs->isVisible());
            EXPECT_FALSE (showsSignInButtons (*editor));
            EXPECT_TRUE (caseRoots.store->loadToken (OAuthProvider::google).has_value());
            EXPECT_TRUE (getProcessSession().valid);
            EXPECT_EQ (getProcessSession().accessToken, tokens.accessToken);
        }
        EXPECT_EQ (tokenRefreshes(), 1);
    }
}
} // namespace tokenrenewaltests
