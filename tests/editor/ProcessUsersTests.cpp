// Two editors of one process, against the stand-ins: the drag cache, the
// application-data folder and the log are the process's, so what a sign-out
// or an account deletion in one window clears spares the user signed in in
// the other; a deleted account's other window signs out with it.

#include "SessionTestSupport.h"

#include "AccountView.h"
#include "DragCache.h"
#include "ProcessSession.h"
#include "ProjectListView.h"

#include <gtest/gtest.h>

namespace processuserstests
{
using namespace editortest;
using namespace sessiontest;

namespace
{
using namespace std::chrono_literals;

enum class Ending { logout, refusedForGood, deletion };

struct TwoWindows
{
    const char* name;
    bool secondIsTheSameUser;   // else: another user, B, signed in there first
    Ending ending;              // of A's session in the first window
    bool secondSignedInAfter;
    bool bCopyKept;
    bool appDataKept;
};

void PrintTo (const TwoWindows& t, std::ostream* os) { *os << t.name; }

class TwoWindowsOfOneProcess : public StandinSessionTest,
                               public testing::WithParamInterface<TwoWindows>
{
protected:
    /** An editor over the test's roots and drag cache, whose sign-in with
        provider the test answers. */
    LoginDialogJUCE* makeWindow (std::shared_ptr<ScriptedProvider> provider)
    {
        auto providers = getSharedOAuthManagers();
        (provider->type == OAuthProvider::google ? providers.googleOAuth : providers.discordOAuth) = provider;
        auto environment = roots.environment();
        environment.dragCacheOverride = &cache;
        return new LoginDialogJUCE (providers, environment);
    }

    void signIn (LoginDialogJUCE& editor, ScriptedProvider& provider, const IssuedTokens& tokens, const std::string& userId)
    {
        const auto* buttonName = provider.type == OAuthProvider::google ? "googleLoginButton" : "discordLoginButton";
        dynamic_cast<juce::Button*> (childNamed (editor, buttonName))->triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return provider.pending != nullptr; }));
        auto result = signedInAs (tokens.accessToken, tokens.email);
        result.userId = userId;
        result.refreshToken = tokens.refreshToken;
        provider.answer (result);
        ASSERT_TRUE (pumpUntil ([&] { return tabsOf (editor)->isVisible(); }));
    }

    /** A copy in the drag cache for userId; its key. */
    std::string cacheCopyOf (const std::string& userId)
    {
        const auto source = roots.temp.root.getChildFile ("downloads").getChildFile (juce::String (userId) + ".wav");
        EXPECT_TRUE (source.create().wasOk() && source.replaceWithText ("audio of " + juce::String (userId)));
        const auto key = DragCache::makeKey (userId, "personal", {}, "takes/take.wav");
        cache.store (key, source, "\"etag\"", 12);
        EXPECT_NE (cache.getCachedFile (key), juce::File());
        return key;
    }

    TestRoots roots;
    DragCache cache { roots.appData.getChildFile ("cache") };
};
} // namespace

TEST_P (TwoWindowsOfOneProcess, ClearWhatIsSharedOnlyWhenNoOtherUserIsSignedIn)
{
    const auto& t = GetParam();
    auto googleOfFirst = std::make_shared<ScriptedProvider> (OAuthProvider::google);
    auto discordOfSecond = std::make_shared<ScriptedProvider> (OAuthProvider::discord);
    const auto a = issueTokens (standin, "google", R"({"id":"a-1","email":"a@example.com","name":"A"})");
    const auto b = issueTokens (standin, "discord", R"({"id":"b-1","email":"b@example.com","username":"b"})");

    ViewRef first (makeWindow (googleOfFirst));
    std::unique_ptr<ViewRef> second;
    if (! t.secondIsTheSameUser)
    {
        second = std::make_unique<ViewRef> (makeWindow (discordOfSecond));
        signIn (**second, *discordOfSecond, b, "b-1");
    }

    // A signs in last: the process session is A's.
    signIn (*first, *googleOfFirst, a, "a-1");
    if (t.secondIsTheSameUser)
    {
        second = std::make_unique<ViewRef> (makeWindow (discordOfSecond));
        ASSERT_TRUE (pumpUntil ([&] { return tabsOf (**second)->isVisible(); })) << "A's second window";
    }
    ASSERT_TRUE (getProcessSession().isOf ("google", "a-1"));

    const auto keyOfA = cacheCopyOf ("a-1");
    const auto keyOfB = cacheCopyOf ("b-1");
    const auto copyOfB = cache.getCachedFile (keyOfB);

    switch (t.ending)
    {
        case Ending::logout:
            accountPageOf (*first).onLogout();
            break;

        case Ending::refusedForGood:
            // The backend refuses A's token, and the provider A's refresh token.
            googleOfFirst->refreshAnswers = { failedWith ("The refresh token is not valid", true) };
            standin.addFault (R"({"path":"/api/projects/list","count":1,"status":401,"body":{"error":"Unauthorized"},"bodyContains":")"
                              + a.accessToken + R"("})");
            projectsPageOf (*first).refresh();
            break;

        case Ending::deletion:
            accountPageOf (*first).onAccountDeleted();
            break;
    }
    ASSERT_TRUE (pumpUntil ([&] { return showsSignInButtons (*first); }));
    testsupport::pumpFor (200ms);

    EXPECT_EQ (cache.getCachedEtag (keyOfA), "") << "A's copy stays";
    EXPECT_EQ (cache.getCachedEtag (keyOfB) != "", t.bCopyKept);
    EXPECT_EQ (copyOfB.existsAsFile(), t.bCopyKept);
    EXPECT_EQ (roots.appData.isDirectory(), t.appDataKept);
    EXPECT_EQ (roots.logFile.existsAsFile(), t.appDataKept);

    EXPECT_EQ (tabsOf (**second)->isVisible(), t.secondSignedInAfter);
    EXPECT_EQ (showsSignInButtons (**second), ! t.secondSignedInAfter);
    if (! t.secondIsTheSameUser)
    {
        const auto storedB = roots.store->loadToken (OAuthProvider::discord);
        ASSERT_TRUE (storedB.has_value()) << "B's credential was deleted";
        EXPECT_EQ (storedB->accessToken, b.accessToken);
    }
    if (t.ending == Ending::deletion)
    {
        EXPECT_FALSE (roots.store->loadToken (OAuthProvider::google).has_value()) << "A's credential stays";
        EXPECT_FALSE (getProcessSession().valid) << "a later editor would adopt the deleted account";
    }
}

INSTANTIATE_TEST_SUITE_P (Table, TwoWindowsOfOneProcess, testing::Values (
    TwoWindows { "ALogoutLeavesTheOtherUsersCopies", false, Ending::logout, true, true, true },
    TwoWindows { "ARefusedSessionLeavesTheOtherUsersCopies", false, Ending::refusedForGood, true, true, true },
    TwoWindows { "ADeletionLeavesTheOtherUsersCopiesFilesAndLog", false, Ending::deletion, true, true, true },
    TwoWindows { "ADeletionSignsOutTheAccountsOtherWindowAndRemovesEverything", true, Ending::deletion, false, false, false }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace processuserstests
