// The sign-in screen's behaviour with providers the test controls: clicks,
// failures and their countdown, a successful sign-in, the first message of a
// restored session and the refresh of an expired one. Sessions that start
// initialise the user at the stand-in backend, with tokens it issued.

#include "EditorTestSupport.h"
#include "SessionTestSupport.h"

#include "FileManagerView.h"
#include "OAuthManager.h"
#include "ProcessSession.h"
#include "SharedOAuthManagers.h"
#include "SignInRules.h"
#include "TokenStorage.h"

#include <gtest/gtest.h>

namespace signinflowtests
{
using namespace editortest;

namespace
{
using sessiontest::ScriptedProvider;

// Passes no refusal flag. Tests that need the provider's refusal set refusedForGood on the result
// afterwards, as the offline test does for the next editor.
OAuthResult failure (const std::string& text)
{
    return sessiontest::failedWith (text);
}

OAuthResult signedIn (const std::string& token)
{
    return sessiontest::signedInAs (token);
}

/** An expired Google record with a refresh token, the only one in the store. */
void storeExpiredGoogleCredential (sessiontest::MemoryTokenStore& store)
{
    // Clearing first leaves this Google record as the only one, so a restore has no other record
    // to fall back on.
    store.records.clear();
    auto expired = signedIn ("old-token");
    // An expiry of zero seconds makes the saved record expired at once, which sends the editor's
    // restore to a refresh rather than to the stored access token.
    expired.expiresIn = 0;
    store.saveToken (expired, OAuthProvider::google);
}

/** An access token the stand-in backend accepts. */
std::string issuedGoogleToken()
{
    StandinClient standin;
    standin.reset();
    return sessiontest::issueTokens (standin, "google").accessToken;
}

LoginDialogJUCE* makeScriptedEditor (std::shared_ptr<ScriptedProvider> google, const sessiontest::TestRoots& roots)
{
    // Only Google is scripted; the other three provider slots are null, so these tests click
    // Google alone.
    return new LoginDialogJUCE (SharedOAuthManagers { google, nullptr, nullptr, nullptr }, roots.environment());
}

// Member order matters: roots and google are declared before editor because the editor's
// initialiser reads both. Moving editor above them would build it from members not yet
// constructed.
struct ScriptedEditor
{
    sessiontest::TestRoots roots;
    std::shared_ptr<ScriptedProvider> google = std::make_shared<ScriptedProvider> (OAuthProvider::google);
    ViewRef editor { makeScriptedEditor (google, roots) };

    IconTextButton& button (const char* name) { return *dynamic_cast<IconTextButton*> (childNamed (*editor, name)); }
    // Finds the status line as the first visible label on the sign-in screen holding a digit or a
    // period, skipping the title label. Returns an empty string when no such label shows.
    juce::String statusText()
    {
        for (auto* label : childrenOfType<juce::Label> (signInScreenOf (*editor)))
            if (label->isVisible() && label->getText().containsAnyOf ("0123456789.") && label->getText() != "Quillmere")
                return label->getText();
        return {};
    }

    // The click reaches the provider only after messages are pumped, so this waits until
    // authenticate was actually called before the test answers it.
    void clickGoogle()
    {
        button ("googleLoginButton").triggerClick();
        ASSERT_TRUE (pumpUntil ([this] { return google->authenticateCalls > 0; }));
    }
};
} // namespace

// A click shows "Signing in..." on the clicked button and disables all four buttons. The next
// timer tick restores the text and the enabled state.
TEST (SignInFlow, AClickDisablesTheButtonsAndTheNextIdleTickEnablesThemAgain)
{
    ScriptedEditor e;
    e.clickGoogle();

    EXPECT_EQ (e.button ("googleLoginButton").text, "Signing in...");
    for (auto* name : { "googleLoginButton", "githubLoginButton", "discordLoginButton", "microsoftLoginButton" })
        EXPECT_FALSE (e.button (name).isEnabled()) << name;

    // Calling timerCallback directly stands in for one idle tick, so the test controls exactly how
    // many ticks pass.
    e.editor->timerCallback();

    EXPECT_EQ (e.button ("googleLoginButton").text, "Sign in with Google");
    EXPECT_TRUE (e.button ("googleLoginButton").isEnabled());
}

TEST (SignInFlow, AFailureCountsDownFromFiveWithItsWordingThenReturnsToTheButtons)
{
    // A user cancel and an access_denied error share the cancel wording; a timeout gets the
    // failure wording.
    const struct { const char* error; const char* wording; } cases[] {
        { "Authentication canceled by user.", "Authentication canceled. Returning to login in " },
        { "error=access_denied", "Authentication canceled. Returning to login in " },
        { "Authentication timed out. Please try again.", "Authentication failed. Returning to login in " },
    };

    for (const auto& c : cases)
    {
        // A fresh editor for each case, so no countdown or disabled state carries over from the
        // case before.
        ScriptedEditor e;
        e.clickGoogle();
        e.google->answer (failure (c.error));

        auto* tryAgain = buttonWithText (*e.editor, "Try again");
        ASSERT_NE (tryAgain, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return tryAgain->isVisible(); })) << c.error;

        const juce::String wording (c.wording);
        // The countdown shows 5s as soon as the failure arrives, before any tick.
        EXPECT_EQ (e.statusText(), wording + "5s");

        // The text stays for its whole countdown: each tick shows the number,
        // and only the tick after the one that shows 1 returns to the buttons.
        for (const auto* expected : { "5s", "4s", "3s", "2s", "1s" })
        {
            e.editor->timerCallback();
            EXPECT_EQ (e.statusText(), wording + expected) << c.error;
            EXPECT_TRUE (tryAgain->isVisible());
        }

        // The sixth tick after the failure is the one that hides Try again and clears the status.
        e.editor->timerCallback();
        EXPECT_FALSE (tryAgain->isVisible()) << c.error;
        EXPECT_TRUE (e.statusText().isEmpty());
    }
}

TEST (SignInFlow, TryAgainEndsTheCountdownAtOnce)
{
    ScriptedEditor e;
    e.clickGoogle();
    e.google->answer (failure ("Authentication timed out. Please try again."));

    auto* tryAgain = buttonWithText (*e.editor, "Try again");
    ASSERT_TRUE (pumpUntil ([&] { return tryAgain->isVisible(); }));

    tryAgain->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! tryAgain->isVisible(); }));
    EXPECT_TRUE (e.statusText().isEmpty());

    // A tick after Try again still shows nothing, so the countdown does not resume under the
    // buttons.
    e.editor->timerCallback();
    EXPECT_TRUE (e.statusText().isEmpty());
}

TEST (SignInFlow, ASuccessfulSignInStartsTheSessionWithTheProvidersUser)
{
    QM_REQUIRE_STANDINS();
    // The process session is process-wide, so it is cleared here and again at the end to keep
    // other tests from seeing this one's user.
    getProcessSession() = {};
    const auto token = issuedGoogleToken();
    LogReader log;
    ScriptedEditor e;
    e.clickGoogle();
    e.google->answer (signedIn (token));

    auto* tabs = tabsOf (*e.editor);
    ASSERT_TRUE (pumpUntil ([&] { return tabs->isVisible(); }));

    // Started again by the connecting display, it keeps ticking under the pages.
    EXPECT_TRUE (e.editor->isTimerRunning());
    EXPECT_FALSE (childNamed (*e.editor, "googleLoginButton")->isVisible());

    const auto& session = getProcessSession();
    EXPECT_TRUE (session.valid);
    EXPECT_EQ (session.provider, "google");
    EXPECT_EQ (session.accessToken, token);
    EXPECT_TRUE (e.roots.store->loadToken (OAuthProvider::google).has_value());
    EXPECT_EQ (session.email, "seven@example.com");

    auto* files = dynamic_cast<FileManagerView*> (tabs->getTabContentComponent (0));
    ASSERT_NE (files, nullptr);
    EXPECT_EQ (files->getSignedInText(), "Signed in: seven@example.com");

    // The e-mail appears masked in the log, and the process session is saved only after the switch
    // to the file manager.
    EXPECT_TRUE (log.containsInOrder ({ "Sign in with Google button clicked",
                                                 "Google OAuth authentication successful!",
                                                 "User: s***@example.com (ID: user-7)",
                                                 "Access token received, expires in 3600 seconds",
                                                 "Switching to file manager view",
                                                 "Process session saved for: s***@example.com" }));
    // The access token must not appear on any log line.
    for (const auto& line : log.lines())
        EXPECT_EQ (line.find (token), std::string::npos) << line;

    getProcessSession() = {};
}

TEST (SignInFlow, ARestoredSessionStartsOnTheFirstMessageUnlessTheEditorIsGoneByThen)
{
    QM_REQUIRE_STANDINS();
    // The session is filled in by hand, as if an earlier editor of this process had signed in.
    getProcessSession() = {};
    getProcessSession().provider = "google";
    getProcessSession().accessToken = issuedGoogleToken();
    getProcessSession().userId = "user-1";
    getProcessSession().email = "someone@example.com";
    getProcessSession().valid = true;
    const sessiontest::TestRoots roots;

    {
        LogReader log;
        ViewRef closedEarly (sessiontest::makeEditor (roots));
        // The editor is destroyed before any message is pumped. The start it queued for the first
        // message must then do nothing, so no switch is logged.
        closedEarly.releaseNow();
        testsupport::pumpFor (std::chrono::milliseconds (200));
        EXPECT_EQ (log.count ("Switching to file manager view"), 0);
    }

    LogReader log;
    ViewRef editor (sessiontest::makeEditor (roots));
    // Right after construction nothing is logged yet; the restored session starts only once
    // messages run.
    EXPECT_EQ (log.count ("Switching to file manager view"), 0) << "never inside the constructor";

    auto* tabs = tabsOf (*editor);
    ASSERT_TRUE (pumpUntil ([&] { return tabs->isVisible(); }));
    EXPECT_EQ (log.count ("Switching to file manager view"), 1);

    getProcessSession() = {};
}

TEST (SignInFlow, AnExpiredStoredTokenIsRefreshedWithTheStoredRecordKept)
{
    QM_REQUIRE_STANDINS();
    getProcessSession() = {};
    sessiontest::TestRoots roots;
    auto& store = *roots.store;
    storeExpiredGoogleCredential (store);

    auto google = std::make_shared<ScriptedProvider> (OAuthProvider::google);
    OAuthResult fresh;
    fresh.success = true;
    fresh.accessToken = issuedGoogleToken();
    fresh.expiresIn = 3600;                 // no refresh token, user or e-mail again
    // Answers are consumed in order: a transient failure first, then success on the retry.
    google->refreshAnswers = { failure ("connection reset"), fresh };

    LogReader log;
    ViewRef editor (makeScriptedEditor (google, roots));
    // Shortens the retry wait to 50 ms, which is the figure the log line below reports.
    editor->setRefreshRetryDelayForTesting (50);

    auto* tabs = tabsOf (*editor);
    ASSERT_TRUE (pumpUntil ([&] { return tabs->isVisible(); }));

    // Both attempts send the stored refresh token, because a failed attempt rotates nothing.
    EXPECT_EQ (google->refreshTokensSeen, (std::vector<std::string> { "refresh-7", "refresh-7" }));
    EXPECT_TRUE (log.containsInOrder ({ "Attempting token refresh for provider: google (attempt 1/3)",
                                                 "Transient error, retrying in 50ms (attempt 2/3)",
                                                 "Attempting token refresh for provider: google (attempt 2/3)",
                                                 "Token refresh successful! New token expires in 3600 seconds" }));

    const auto stored = store.loadToken (OAuthProvider::google);
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (stored->accessToken, fresh.accessToken);
    EXPECT_EQ (stored->refreshToken, "refresh-7");
    EXPECT_EQ (stored->email, "seven@example.com");
    EXPECT_EQ (getProcessSession().email, "seven@example.com");

    getProcessSession() = {};
}

TEST (SignInFlow, ARefusalOfTheProviderGivesUpAtOnceAndDeletesTheCredential)
{
    getProcessSession() = {};
    sessiontest::TestRoots roots;
    auto& store = *roots.store;
    storeExpiredGoogleCredential (store);

    auto google = std::make_shared<ScriptedProvider> (OAuthProvider::google);
    // The second argument marks the failure as the provider's refusal for good.
    google->refreshAnswers = { sessiontest::failedWith ("Token has been expired or revoked.", true) };

    LogReader log;
    ViewRef editor (makeScriptedEditor (google, roots));

    ASSERT_TRUE (pumpUntil ([&] { return childNamed (*editor, "googleLoginButton")->isVisible(); }));
    EXPECT_EQ (google->refreshTokensSeen.size(), 1u);
    // One refresh call only: a refusal is never retried, and it removes the stored credential.
    EXPECT_EQ (log.count ("Permanent auth error, showing login screen"), 1);
    EXPECT_FALSE (store.loadToken (OAuthProvider::google).has_value());
    EXPECT_TRUE (editor->isTimerRunning());
}

TEST (SignInFlow, ARestoreThatFailsOfflineThreeTimesKeepsTheCredentialAndSaysWhy)
{
    getProcessSession() = {};
    sessiontest::TestRoots roots;
    storeExpiredGoogleCredential (*roots.store);

    // The words of a failure decide nothing: this one holds "401" in a port.
    auto google = std::make_shared<ScriptedProvider> (OAuthProvider::google);
    auto offline = failure ("Token refresh failed: could not reach 127.0.0.1:4010");
    // Marks that the sign-in service never answered, as opposed to answering with an error.
    offline.unanswered = true;
    google->refreshAnswers = { offline, offline, offline };

    LogReader log;
    ViewRef editor (makeScriptedEditor (google, roots));
    editor->setRefreshRetryDelayForTesting (20);

    ASSERT_TRUE (pumpUntil ([&] { return childNamed (*editor, "googleLoginButton")->isVisible(); }));
    EXPECT_EQ (google->refreshTokensSeen.size(), 3u);
    EXPECT_EQ (log.count ("Max retries exhausted, showing login screen"), 1);
    EXPECT_TRUE (roots.store->loadToken (OAuthProvider::google).has_value()) << "an offline start keeps the sign-in";
    EXPECT_EQ (sessiontest::visibleStatus (*editor),
               "Could not reach the sign-in service. Your sign-in is kept and tried again next time, or you can sign in now.");
    // The detail appears once per attempt, so three times, with the prefix doubled because the
    // logger adds its own.
    EXPECT_EQ (log.count ("Token refresh failed: Token refresh failed: could not reach 127.0.0.1:4010"), 3) << "the detail left the log";
    EXPECT_FALSE (editor->isLoggedIn());
    EXPECT_TRUE (editor->isTimerRunning());

    // The next editor tries again with the kept credential.
    google->refreshAnswers = { failure ("The refresh token is not valid") };
    google->refreshAnswers.front().refusedForGood = true;
    ViewRef next (makeScriptedEditor (google, roots));
    ASSERT_TRUE (pumpUntil ([&] { return google->refreshTokensSeen.size() == 4; }));
    ASSERT_TRUE (pumpUntil ([&] { return childNamed (*next, "googleLoginButton")->isVisible(); }));
    EXPECT_FALSE (roots.store->loadToken (OAuthProvider::google).has_value()) << "a refusal of the provider ends it";
}

//==============================================================================
TEST (SignInRules, OnlyTheProvidersRefusalGivesUpAtOnceAndEveryOtherFailureIsRetried)
{
    using Kind = signin::RefreshDecision::Kind;
    // The delay doubles from 2000 to 4000 ms, and a third failure (failedSoFar 2) gives up as
    // exhausted with no delay. A refusal gives up as permanent whatever the count.
    const struct { const char* error; bool refused; int failedSoFar; Kind kind; int delayMs; } cases[] {
        { "network unreachable", false, 0, Kind::retry, 2000 },
        { "network unreachable", false, 1, Kind::retry, 4000 },
        { "network unreachable", false, 2, Kind::giveUpExhausted, 0 },
        // Words that sound final decide nothing without the provider's refusal.
        { "Token refresh failed: could not reach 127.0.0.1:4010", false, 0, Kind::retry, 2000 },
        { "HTTP 401", false, 1, Kind::retry, 4000 },
        { "Error: INVALID_GRANT", false, 0, Kind::retry, 2000 },
        { "Unauthorized", false, 2, Kind::giveUpExhausted, 0 },
        { "Missing access token in response", false, 0, Kind::retry, 2000 },
        // The provider's refusal gives up at once, whatever its words.
        { "The refresh token is not valid", true, 0, Kind::giveUpPermanent, 0 },
        { "network unreachable", true, 1, Kind::giveUpPermanent, 0 },
    };

    for (const auto& c : cases)
    {
        const auto failed = sessiontest::failedWith (c.error, c.refused);
        const auto decision = signin::decideAfterRefreshFailure (failed, c.failedSoFar);
        EXPECT_EQ (decision.kind, c.kind) << c.error << " after " << c.failedSoFar;
        EXPECT_EQ (decision.delayMs, c.delayMs) << c.error << " after " << c.failedSoFar;
        EXPECT_EQ (signin::isRefusedForGood (failed), c.refused) << c.error;
    }
}

TEST (SignInRules, APermanentSoundingTextIsOnlyAGuessFromWords)
{
    const struct { const char* error; bool permanent; } cases[] {
        { "Error: INVALID_GRANT", true },
        { "HTTP 401", true },
        { "Unauthorized", true },
        { "token revoked", true },
        { "could not reach 127.0.0.1:4010", true },   // why it decides nothing
        { "network unreachable", false },
        { "Missing access token in response", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isPermanentAuthError (c.error), c.permanent) << c.error;
}
} // namespace signinflowtests
