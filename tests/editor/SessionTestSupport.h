#pragma once

#include "EditorTestSupport.h"
#include "ProcessSession.h"
#include "SessionEnvironment.h"
#include "SessionFakes.h"
#include "StandinClient.h"
#include "TempFolder.h"
#include "TokenStore.h"

#include <gtest/gtest.h>

class AccountView;
class ProjectListView;

#include <map>
#include <memory>
#include <string>
#include <vector>

/** Editors whose session runs against the stand-in backend, with everything
    it keeps or removes under temporary roots and every box answered by the
    test. */
namespace sessiontest
{
/** A stand-in user's tokens, as a finished sign-in would have them. */
struct IssuedTokens
{
    std::string accessToken;
    std::string refreshToken;
    std::int64_t expiresIn = 0;
    std::string email;
};

IssuedTokens issueTokens (StandinClient& standin, const std::string& provider, const std::string& userJson = "null");

/** A project of the user of token at the stand-in backend; its id. */
std::string createProject (StandinClient& standin, const IssuedTokens& owner, const std::string& name,
                           const std::string& provider = "google");

/** The owner invites email to the project, as a viewer. */
void invite (StandinClient& standin, const IssuedTokens& owner, const std::string& projectId, const std::string& email,
             const std::string& provider = "google");

/** The roots of one test: the application-data folder, the log file, the
    store and the dialogs. The folders live under one temporary folder. */
struct TestRoots
{
    TestRoots();

    SessionEnvironment environment() const;

    /** Stores the tokens for the provider, valid for lifetimeSeconds from now. */
    void storeCredential (OAuthProvider provider, const IssuedTokens& tokens, std::int64_t lifetimeSeconds = 3600);

    testsupport::TempFolder temp;
    juce::File appData, logFile;
    std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
    std::shared_ptr<AnsweredDialogs> dialogs = std::make_shared<AnsweredDialogs>();
};

/** An editor with the process's shared providers over the test's roots. */
LoginDialogJUCE* makeEditor (const TestRoots& roots);

/** User B of the tests in which one user follows another in the same
    editor: a Discord user of the stand-in, "b@example.com", whose sign-in
    the test answers through a scripted provider. */
struct NextDiscordUser
{
    explicit NextDiscordUser (StandinClient& standin);

    /** An editor over roots with the process's shared providers, but this
        user's Discord. */
    LoginDialogJUCE* makeEditor (const TestRoots& roots) const;

    /** Clicks the signed-out editor's Discord button and answers the
        sign-in with this user; the session goes on from there. */
    void signIn (LoginDialogJUCE& editor) const;

    IssuedTokens tokens;
    std::shared_ptr<ScriptedProvider> discord = std::make_shared<ScriptedProvider> (OAuthProvider::discord);
};

/** The signed-in editor's pages, by their tab. */
ProjectListView& projectsPageOf (LoginDialogJUCE& editor);
AccountView& accountPageOf (LoginDialogJUCE& editor);

/** The visible status line of the sign-in screen, or "". */
juce::String visibleStatus (juce::Component& editor);

/** The sign-in column shows: the editor is signed out. */
bool showsSignInButtons (juce::Component& editor);

/** Skips the test when the stand-ins are not running for this process. */
#define QM_REQUIRE_STANDINS()                                                    \
    if (StandinClient::backendUrl().empty())                                     \
        GTEST_SKIP() << "needs the stand-ins (QM_BACKEND_URL)"

/** A test against freshly reset stand-ins, with no process session before or
    after it. */
class StandinSessionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QM_REQUIRE_STANDINS();
        standin.reset();
        getProcessSession() = {};
    }

    void TearDown() override { getProcessSession() = {}; }

    StandinClient standin;
};
} // namespace sessiontest
