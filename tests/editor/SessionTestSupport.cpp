/*
 * Builds the pieces the session tests share: tokens issued by the test backend, projects and
 * invitations made through its API, temporary roots with an in-memory token store, and editors
 * built over those roots. TestRoots owns the temporary folder and is the source of every editor's
 * SessionEnvironment, so a record written by storeCredential is what that editor later restores.
 * Request bodies are assembled as JSON text by concatenation, with envelope opening an object that
 * each caller closes. The status and sign-in-button queries read the sign-in screen's visible
 * children, and that is how the tests tell a signed-in editor from a signed-out one.
 */
#include "SessionTestSupport.h"

#include "AccountView.h"
#include "ProjectListView.h"
#include "SharedOAuthManagers.h"
#include "SignOutRemovals.h"
#include "TokenStorage.h"
#include "UnixClock.h"

#include <gtest/gtest.h>

namespace sessiontest
{
//==============================================================================
IssuedTokens issueTokens (StandinClient& standin, const std::string& provider, const std::string& userJson)
{
    // The provider and userJson go into the body unescaped. The default userJson of null sends no
    // user fields.
    const auto reply = standin.post ("/__test/issue-token", "{\"provider\":\"" + provider + "\",\"user\":" + userJson + "}");
    EXPECT_EQ (reply.status, 200) << reply.body;

    const auto json = reply.json();
    IssuedTokens tokens;
    tokens.accessToken = json["access_token"].toString().toStdString();
    // The refresh token stays empty when the backend issued none.
    if (json["refresh_token"].isString())
        tokens.refreshToken = json["refresh_token"].toString().toStdString();
    tokens.expiresIn = static_cast<juce::int64> (json["expires_in"]);
    tokens.email = json["user"]["email"].toString().toStdString();
    return tokens;
}

namespace
{
std::string envelope (const std::string& provider, const IssuedTokens& user)
{
    // Opens the JSON object without closing it; each caller appends its own fields and the closing
    // brace.
    return "{\"oauthProvider\":\"" + provider + "\",\"oauthToken\":\"" + user.accessToken + "\"";
}
} // namespace

std::string createProject (StandinClient& standin, const IssuedTokens& owner, const std::string& name, const std::string& provider)
{
    const auto reply = standin.post ("/api/projects/create", envelope (provider, owner) + ",\"name\":\"" + name + "\"}");
    EXPECT_EQ (reply.status, 201) << reply.body;
    return reply.json()["project"]["id"].toString().toStdString();
}

void invite (StandinClient& standin, const IssuedTokens& owner, const std::string& projectId, const std::string& email,
             const std::string& provider)
{
    const auto reply = standin.post ("/api/projects/invite", envelope (provider, owner) + ",\"projectId\":\"" + projectId
                                                                 + "\",\"email\":\"" + email + "\",\"role\":\"viewer\"}");
    EXPECT_EQ (reply.status, 201) << reply.body;
}

ProjectListView& projectsPageOf (LoginDialogJUCE& editor)
{
    // The cast is dereferenced, so the editor must be signed in with Projects at tab 1 (and
    // Account at tab 2 below).
    return *dynamic_cast<ProjectListView*> (editortest::tabsOf (editor)->getTabContentComponent (1));
}

AccountView& accountPageOf (LoginDialogJUCE& editor)
{
    return *dynamic_cast<AccountView*> (editortest::tabsOf (editor)->getTabContentComponent (2));
}

TestRoots::TestRoots()
    : appData (temp.root.getChildFile ("app-data")),
      logFile (temp.root.getChildFile ("logs").getChildFile ("quillmere.log"))
{
    temp.root.createDirectory();
    // The log file exists from the start, so a test can read the log before the editor writes to
    // it.
    logFile.create();

    // A removal an earlier test's store refused stays open in the process
    // (one per suite under Wine) and would keep this test's editors from
    // restoring a stored user of the same name.
    SignOutRemovals::ofThisProcess().forgetAllForTesting();
}

SessionEnvironment TestRoots::environment() const
{
    SessionEnvironment environment;
    environment.appDataFolder = appData;
    environment.logFile = logFile;
    environment.credentialStore = store;
    // The in-memory store and the session's files are read by the test on
    // the message thread: the steps over them run there too (the lock's and
    // the writing thread's own tests are elsewhere).
    environment.credentialLocking = std::make_shared<sessiontest::InPlaceCredentialLocking>();
    environment.fileWriting = std::make_shared<sessiontest::InPlaceFileWriting>();
    environment.dialogs = dialogs;
    return environment;
}

void TestRoots::storeCredential (OAuthProvider provider, const IssuedTokens& tokens, std::int64_t lifetimeSeconds)
{
    StoredToken token;
    // Every stored record gets the same userId. The expiry counts from the current Unix time, so
    // the default 3600 leaves an hour.
    token.userId = "stored-user";
    token.email = tokens.email;
    token.accessToken = tokens.accessToken;
    token.refreshToken = tokens.refreshToken;
    token.expiresAt = auth::currentUnixSeconds() + lifetimeSeconds;
    token.provider = provider;
    // Writes straight into the in-memory store's map and replaces any earlier record for that
    // provider.
    store->records[provider] = token;
}

LoginDialogJUCE* makeEditor (const TestRoots& roots)
{
    // Returns a raw editor; the tests hold it in a ViewRef.
    return new LoginDialogJUCE (getSharedOAuthManagers(), roots.environment());
}

// User B is issued by the test backend with a fixed id and email, so tests can check exactly who
// is signed in.
NextDiscordUser::NextDiscordUser (StandinClient& standin)
    : tokens (issueTokens (standin, "discord", R"({"id":"b-1","email":"b@example.com","username":"b"})"))
{
}

LoginDialogJUCE* NextDiscordUser::makeEditor (const TestRoots& roots) const
{
    auto providers = getSharedOAuthManagers();
    // Only Discord is swapped for the scripted provider; the other shared providers stay.
    providers.discordOAuth = discord;
    return new LoginDialogJUCE (providers, roots.environment());
}

void NextDiscordUser::signIn (LoginDialogJUCE& editor) const
{
    auto* button = dynamic_cast<juce::Button*> (editortest::childNamed (editor, "discordLoginButton"));
    ASSERT_NE (button, nullptr);
    button->triggerClick();
    // The click starts the sign-in; the scripted provider has a pending request only once it has
    // been asked.
    ASSERT_TRUE (editortest::pumpUntil ([&] { return discord->pending != nullptr; }));

    // The answer carries B's issued token and the id b-1, matching the user the backend issued.
    auto signedIn = signedInAs (tokens.accessToken, tokens.email);
    signedIn.userId = "b-1";
    discord->answer (signedIn);
}

juce::String visibleStatus (juce::Component& editor)
{
    // Skips the screen's fixed title and subtitle labels; the first other visible label is taken
    // as the status line.
    for (auto* label : editortest::childrenOfType<juce::Label> (editortest::signInScreenOf (editor)))
        if (label->isVisible() && label->getText() != "Quillmere" && label->getText() != "Sign in to access your files")
            return label->getText();
    return {};
}

bool showsSignInButtons (juce::Component& editor)
{
    auto* google = editortest::childNamed (editor, "googleLoginButton");
    // A missing button counts as signed in, the same as a hidden one.
    return google != nullptr && google->isVisible();
}
} // namespace sessiontest
