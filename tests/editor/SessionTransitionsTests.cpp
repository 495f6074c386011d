// The session's states and transitions, driven without a window, a network
// or a real wait: the providers, the backend, the credential store, the
// dialogs, the clock and the editor are stand-ins the test answers. Each row
// of the table starts from one state, sends one event and checks where the
// session ends and what it kept.

#include "LogReader.h"
#include "SessionHarness.h"
#include "SessionTexts.h"
#include "TempFolder.h"
#include "UserRequests.h"

#include <gtest/gtest.h>

#include <optional>

namespace sessiontransitionstests
{
using namespace sessiontest;

namespace
{
/** The calling thread is the message thread, as for an editor: a message
    manager without any window, display or loop. */
class MessageThreadEnvironment final : public testing::Environment
{
public:
    // Creating the message manager makes the calling thread the message thread before any test
    // runs, and deleting it after the last test ends releases it, so every row shares one message
    // thread without a window or loop.
    void SetUp() override { juce::MessageManager::getInstance(); }
    void TearDown() override { juce::MessageManager::deleteInstance(); }
};

// Registering at static initialisation hands the environment to gtest, which then owns and deletes
// it. The returned pointer is kept only so that the call runs.
[[maybe_unused]] const auto* const messageThread = testing::AddGlobalTestEnvironment (new MessageThreadEnvironment());

//==============================================================================
struct Transition
{
    // Used both as the test's name suffix and by PrintTo, so each row's name must be unique and
    // contain only letters, digits or underscores.
    const char* name;
    // Brings a fresh Harness to the starting state. fromState is checked right after it, so a
    // helper that stops short fails the row before the event is sent.
    void (*from) (Harness&);
    SessionState fromState;
    // Answers from the providers and the backend are handled only once the clock runs posted
    // calls, which is why most events end with runPosted.
    std::function<void (Harness&)> event;
    SessionState to;
    // std::nullopt leaves the stored credential unchecked. true or false must match
    // credentialKept() after the event.
    std::optional<bool> credentialKept = {};   // Google's stored credential afterwards
    // Matched as a prefix, so a row can name the start of a countdown text without its exact
    // seconds.
    juce::String status = {};                  // what the status line starts with ("" for hidden)
};

// Lets gtest print a failing row by its name rather than by the struct's bytes.
void PrintTo (const Transition& t, std::ostream* os) { *os << t.name; }

// Built once and shared by every row that wants a refresh to fail for lack of network.
const OAuthResult offline = offlineFailure();

// Worked numbers: the failure countdown starts at 5 s, so five ticks leave "1s" and the sixth
// returns to the buttons. Connecting starts at 20 s, and four ticks leave 16 s. A restore's retry
// runs at 100 ms and not at 99, and the attempt after it runs 200 ms later, which is why
// OfflineRestoreKeepsTheCredentialAndSaysWhy advances twice and queues two offline answers.
const Transition transitions[] {
    { "ClickStartsASignIn", signedOut, SessionState::signedOut,
      [] (Harness& h) { h.session->onSignInClicked (OAuthProvider::google); },
      SessionState::signingIn },
    { "TickReturnsAWaitingSignInToTheButtons", signingIn, SessionState::signingIn,
      [] (Harness& h) { h.tick(); },
      SessionState::signedOut },
    { "FailedSignInCountsDown", signingIn, SessionState::signingIn,
      [] (Harness& h) { h.google->answer (failedWith ("Authentication canceled by user.")); h.clock->runPosted(); },
      SessionState::failureCountdown, std::nullopt, "Authentication canceled. Returning to login in 5s" },
    { "SignInStartsTheSession", signingIn, SessionState::signingIn,
      [] (Harness& h) { h.google->answer (signedInAs ("fresh-token")); h.clock->runPosted(); },
      SessionState::connecting, true, "Connecting to server... 20s" },
    { "TryAgainEndsTheCountdown", failureCountdown, SessionState::failureCountdown,
      [] (Harness& h) { h.session->resetLoginUi(); },
      SessionState::signedOut },
    { "CountdownShowsOneThenReturns", failureCountdown, SessionState::failureCountdown,
      [] (Harness& h) { h.tick (5); },
      SessionState::failureCountdown, std::nullopt, "Authentication failed. Returning to login in 1s" },
    { "TickAfterOneReturnsToTheButtons", failureCountdown, SessionState::failureCountdown,
      [] (Harness& h) { h.tick (6); },
      SessionState::signedOut },
    { "ClickDuringTheCountdownStartsASignIn", failureCountdown, SessionState::failureCountdown,
      [] (Harness& h) { h.session->onSignInClicked (OAuthProvider::discord); },
      SessionState::signingIn },
    { "RetryAfterTheDelayStartsTheSession", restoring, SessionState::restoring,
      [] (Harness& h) { h.google->refreshAnswers = { signedInAs ("refreshed") }; h.clock->advance (100); },
      SessionState::connecting, true, "Connecting to server... 20s" },
    { "SecondAttemptSaysItRetries", restoring, SessionState::restoring,
      [] (Harness& h) { h.google->holdRefreshes = true; h.clock->advance (100); },
      SessionState::restoring, true, "Retrying session restore..." },
    { "NoRetryBeforeTheDelay", restoring, SessionState::restoring,
      [] (Harness& h) { h.google->refreshAnswers = { signedInAs ("refreshed") }; h.clock->advance (99); },
      SessionState::restoring, true, "Retrying..." },
    { "RefusedRefreshDeletesTheCredential", restoring, SessionState::restoring,
      [] (Harness& h) { h.google->refreshAnswers = { failedWith ("The refresh token is not valid", true) }; h.clock->advance (100); },
      SessionState::signedOut, false },
    { "OfflineRestoreKeepsTheCredentialAndSaysWhy", restoring, SessionState::restoring,
      [] (Harness& h) { h.google->refreshAnswers = { offline, offline }; h.clock->advance (100); h.clock->advance (200); },
      SessionState::signedOut, true, "Could not reach the sign-in service." },
    { "VerifiedUserSeesThePages", connecting, SessionState::connecting,
      [] (Harness& h) { h.backend->succeed (verifiedUser()); },
      SessionState::signedIn, true },
    { "OldPluginStopsAtTheUpdateNotice", connecting, SessionState::connecting,
      [] (Harness& h) { auto r = verifiedUser(); r.minPluginVersion = "99"; h.backend->succeed (r); },
      SessionState::gated, true },
    { "UnverifiedUserStopsAtTheVerification", connecting, SessionState::connecting,
      [] (Harness& h) { auto r = verifiedUser(); r.verified = false; h.backend->succeed (r); h.clock->runPosted(); },
      SessionState::gated, true },
    { "ServerErrorShowsItsText", connecting, SessionState::connecting,
      [] (Harness& h) { h.backend->fail (500, "boom"); h.clock->runPosted(); },
      SessionState::signedOut, true, "Server error: boom" },
    // Signed out as a refused restore is: the credential is gone, no text.
    { "RefusedTokenWithARefusedRefreshSignsOutAndIsForgotten", connecting, SessionState::connecting,
      [] (Harness& h)
      {
          // The refresh answer is queued before the 401, so the refresh that the refusal sets off
          // finds it when the posted calls run. The second argument marks the refusal as final,
          // and the row expects the credential to be gone.
          h.google->refreshAnswers = { failedWith ("The refresh token is not valid", true) };
          // A 401 from the backend is what makes the session try a refresh, rather than sign out
          // at once as the 500 row does.
          h.backend->fail (401, "expired");
          h.clock->runPosted();
      },
      SessionState::signedOut, false },
    { "RefusedTokenWithAnOfflineRefreshIsKept", connecting, SessionState::connecting,
      [] (Harness& h)
      {
          // An offline refresh still signs out, but the credential is kept and the backend's own
          // text is shown.
          h.google->refreshAnswers = { offline };
          h.backend->fail (401, "expired");
          h.clock->runPosted();
      },
      SessionState::signedOut, true, "Authentication error: expired" },
    { "RefusedTokenIsRefreshedOnceAndRetried", connecting, SessionState::connecting,
      [] (Harness& h)
      {
          // After runPosted the renewed token has been handed back and the backend has been asked
          // again. The succeed call below answers that second request, so the session ends signed
          // in.
          h.google->refreshAnswers = { signedInAs ("renewed") };
          h.backend->fail (401, "expired");
          h.clock->runPosted();
          h.backend->succeed (verifiedUser());
      },
      SessionState::signedIn, true },
    { "ConnectingCountsDown", connecting, SessionState::connecting,
      [] (Harness& h) { h.tick (4); },
      SessionState::connecting, true, "Connecting to server... 16s" },
    { "ButtonsDoNothingOnceASessionIsUnderWay", connecting, SessionState::connecting,
      [] (Harness& h) { h.session->onSignInClicked (OAuthProvider::github); },
      SessionState::connecting, true, "Connecting to server... 20s" },
    { "DismissedGateLogsOut", gated, SessionState::gated,
      [] (Harness& h) { h.dialogs->answerLast (0); },
      SessionState::signedOut, false },
    { "LogoutReturnsToTheButtons", signedIn, SessionState::signedIn,
      [] (Harness& h) { h.session->performLogout(); },
      SessionState::signedOut, false },
};

// Gives no per-test state. Each row comes from GetParam and builds its own Harness.
class SessionTransitions : public testing::TestWithParam<Transition> {};

TEST_P (SessionTransitions, EndInTheirStateWithWhatTheyKeep)
{
    const auto& t = GetParam();
    // Every row gets a fresh Harness, so no provider answer, clock time or stored record carries
    // over from an earlier row.
    Harness h;
    t.from (h);
    // ASSERT stops the row here when the helper did not reach fromState, and prints the state's
    // name through toString.
    ASSERT_EQ (h.session->getState(), t.fromState) << toString (h.session->getState());

    t.event (h);

    const auto state = h.session->getState();
    EXPECT_EQ (state, t.to) << toString (state);
    // The view must hold exactly what getDisplay returns, so a state change that skipped updating
    // the view fails here.
    EXPECT_EQ (h.view.shown, h.session->getDisplay()) << "the screen shows what the session holds";
    // An empty expected status means the status line must be hidden, not merely unchecked.
    if (t.status.isEmpty())
    {
        EXPECT_TRUE (h.view.shown.status.isEmpty()) << h.view.shown.status;
    }
    else
    {
        EXPECT_TRUE (h.view.shown.status.startsWith (t.status)) << h.view.shown.status;
    }
    if (t.credentialKept.has_value())
    {
        EXPECT_EQ (h.credentialKept(), *t.credentialKept);
    }

    // What every state implies.
    const auto underWay = state == SessionState::restoring || state == SessionState::connecting
                       || state == SessionState::gated || state == SessionState::signedIn;
    // isLoggedIn is true in exactly these four states. signingIn and failureCountdown count as
    // logged out.
    EXPECT_EQ (h.session->isLoggedIn(), underWay);
    // Only signedIn takes drops. connecting and gated refuse them, even though they are logged in.
    EXPECT_EQ (h.session->takesDrops(), state == SessionState::signedIn) << "drops only into the current user's pages";
    EXPECT_EQ (h.view.pagesShow, state == SessionState::signedIn);
    // The provider buttons show in exactly the states that are not under way.
    EXPECT_EQ (h.view.shown.providerColumn, ! underWay);
    // restoring is exempt because a restore runs no timer until its first message, as
    // ARestoreShowsNothingAndRunsNoTimerUntilItsFirstMessage checks.
    if (state != SessionState::restoring)
    {
        EXPECT_TRUE (h.view.ticking) << "the one-second timer runs outside a restore";
    }
}

// Each test is named after its row's name field.
INSTANTIATE_TEST_SUITE_P (Table, SessionTransitions, testing::ValuesIn (transitions),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
/** A restore whose every refresh fails for a reason that may pass: the first
    attempt finds no network, the later two come to what the case arranges. */
struct PassingFailure
{
    // The test's name suffix and what PrintTo prints.
    const char* name;
    // Runs after restoring() has made the first, offline attempt. It arranges what the two
    // attempts at 100 ms and at a further 200 ms come to.
    std::function<void (Harness&)> laterAttempts;
    // Must not appear in the status line, and must appear at least twice in the log after "Token
    // refresh failed: ".
    std::string detail;             // the failure's own text: in the log, never on screen
    juce::String whatHappened;      // how the status line starts
};

void PrintTo (const PassingFailure& c, std::ostream* os) { *os << c.name; }

// Queues the same answer twice, one for each of the two later refresh attempts the test clock
// runs.
std::function<void (Harness&)> providerAnswers (OAuthResult answer)
{
    // The answer is captured by value, so the returned function keeps its own copy after this call
    // returns.
    return [answer] (Harness& h) { h.google->refreshAnswers = { answer, answer }; };
}

// The shared opening for every case except NoNetwork, which has its own text.
const juce::String renewalFailed = "Your sign-in could not be renewed.";

// The last row queues no answers. It empties the stored record's refresh token instead, so its
// detail comes from what the store holds.
const PassingFailure passingFailures[] {
    { "NoNetwork", providerAnswers (offlineFailure()), "Token refresh failed: HTTP POST failed",
      "Could not reach the sign-in service." },
    { "AnAnswerWithoutAToken", providerAnswers (failedWith ("Missing access token in response")),
      "Missing access token in response", renewalFailed },
    { "AnUnreadableAnswer", providerAnswers (failedWith ("Invalid token response")), "Invalid token response", renewalFailed },
    { "AnErrorWithoutADescription", providerAnswers (failedWith ("Unknown OAuth error")), "Unknown OAuth error", renewalFailed },
    { "ARequestThatThrew", providerAnswers (failedWith ("The request failed unexpectedly: std::bad_alloc")),
      "The request failed unexpectedly: std::bad_alloc", renewalFailed },
    { "ARecordRewrittenWithoutARefreshToken",
      [] (Harness& h) { h.store->records[OAuthProvider::google].refreshToken.clear(); },
      "No refresh token is stored for this sign-in", renewalFailed },
};

class ARestoreThatFailsForNow : public testing::TestWithParam<PassingFailure> {};

TEST_P (ARestoreThatFailsForNow, SaysWhatHappenedAndWhatComesNextInTheUsersWords)
{
    const auto& c = GetParam();
    const testsupport::LogReader log;
    Harness h;
    // Leaves the session restoring after a first attempt that found no network.
    restoring (h);
    c.laterAttempts (h);

    // 100 ms runs the second attempt, and the further 200 ms runs the third, the same delays the
    // transitions table uses.
    h.clock->advance (100);
    h.clock->advance (200);

    ASSERT_EQ (h.session->getState(), SessionState::signedOut) << toString (h.session->getState());
    const auto& status = h.view.shown.status;
    EXPECT_TRUE (status.startsWith (c.whatHappened)) << status;
    // Every case ends with the same closing words, whatever the cause.
    EXPECT_TRUE (status.endsWith ("is kept and tried again next time, or you can sign in now.")) << status;
    // The technical detail is kept off the screen and only logged.
    EXPECT_FALSE (status.contains (juce::String (c.detail))) << status;
    EXPECT_TRUE (h.credentialKept());
    // At least two matches are expected, one for each later attempt. For NoNetwork the first
    // attempt adds a third.
    EXPECT_GE (log.count ("Token refresh failed: " + c.detail), 2) << "each attempt's detail is logged";
}

INSTANTIATE_TEST_SUITE_P (Table, ARestoreThatFailsForNow, testing::ValuesIn (passingFailures),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST (SessionStates, ARestoreShowsNothingAndRunsNoTimerUntilItsFirstMessage)
{
    Harness h;
    // A stored Google record is what makes restoreSession start the session in the restoring
    // state.
    h.storeGoogle (false);
    // Built by hand rather than by the restoring helper, so the test can check the state right
    // after start and before anything is posted.
    h.session = std::make_unique<SessionController> (h.environment, SharedOAuthManagers { h.google, h.github, h.discord, h.microsoft },
                                                     h.backend, h.view, SessionController::restoreSession (h.environment));
    // Begins the restore. The backend must still have received nothing when start returns.
    h.session->start();

    EXPECT_EQ (h.session->getState(), SessionState::restoring);
    const auto& shown = h.view.shown;
    // The provider column, status, tip and try-again button are all hidden while a restore waits
    // for its first message.
    EXPECT_TRUE (! shown.providerColumn && shown.status.isEmpty() && shown.tip.isEmpty() && ! shown.tryAgain);
    EXPECT_FALSE (h.view.ticking);
    EXPECT_TRUE (h.backend->waiting.empty()) << "never inside the constructor";

    // The session is destroyed before its posted first message runs, so that message runs against
    // a session that has gone.
    h.session.reset();
    h.clock->runPosted();
    EXPECT_TRUE (h.backend->waiting.empty()) << "a session gone before its first message starts nothing";
}

TEST (SessionStates, EveryLogoutDropsThePreviousUsersPagesBeforeTheNextUserSignsIn)
{
    Harness h;
    signedIn (h);
    ASSERT_NE (h.view.pagesUser, nullptr);
    ASSERT_EQ (h.view.pagesUser->getAccessToken(), "stored-token");
    // The old user object is kept so that its signed-in flag can still be checked after logout
    // clears the view's pointer.
    const auto previous = h.view.pagesUser;

    h.session->performLogout();
    // Fetches stop before the pages forget their user, so no running fetch finishes into cleared
    // pages.
    EXPECT_EQ (h.view.steps, (std::vector<std::string> { "stop", "forget" })) << "running fetches stop first";
    // forget ran once, and by then the user was already signed out.
    EXPECT_EQ (h.view.forgottenWhileSignedIn, std::vector<bool> { false }) << "the user ends before anything is cleared";
    EXPECT_FALSE (previous->isSignedIn());
    EXPECT_EQ (h.view.pagesUser, nullptr) << "the pages hold nobody after logout";
    // Logout also clears the process-wide session.
    EXPECT_FALSE (h.processSession.valid);

    // The next user: no drop is taken until the pages hold this user.
    h.session->onSignInClicked (OAuthProvider::discord);
    h.discord->answer (signedInAs ("discord-token", "next@example.com"));
    h.clock->runPosted();
    EXPECT_EQ (h.session->getState(), SessionState::connecting);
    // connecting refuses drops, although a user is signed in, until the backend accepts that user.
    EXPECT_FALSE (h.session->takesDrops());

    h.backend->succeed (verifiedUser());
    EXPECT_TRUE (h.session->takesDrops());
    ASSERT_NE (h.view.pagesUser, nullptr);
    // The pages get a new user object rather than a reused one, with the new user's token, email
    // and provider.
    EXPECT_NE (h.view.pagesUser, previous);
    EXPECT_EQ (h.view.pagesUser->getAccessToken(), "discord-token");
    EXPECT_EQ (h.view.pagesUser->getEmail(), "next@example.com");
    EXPECT_EQ (h.view.pagesUser->getProvider(), "discord");
}

TEST (SessionStates, AnAccountDeletionStopsTheUsersTransfersBeforeItRemovesTheLocalData)
{
    Harness h;
    signedIn (h);
    // The folder is created so there is local data for the clean-up to remove.
    ASSERT_TRUE (h.environment.appDataFolder.createDirectory());

    std::vector<bool> dataStillThere;
    // Records, at the moment transfers are stopped, whether the data folder still exists.
    h.view.onStopTransfers = [&] { dataStillThere.push_back (h.environment.appDataFolder.isDirectory()); };
    h.session->performAccountDeletionCleanup();

    // ASSERT keeps front() from being read on an empty vector.
    ASSERT_FALSE (dataStillThere.empty());
    EXPECT_TRUE (dataStillThere.front()) << "the transfers stop while the data is still there";
    // Nothing must be written back into the folder after it is removed, or it would exist again.
    EXPECT_FALSE (h.environment.appDataFolder.exists()) << "nothing was written into it afterwards (the drag cache's manifest)";
}

TEST (SessionStates, ASignInThatFinishesAfterAnotherStartedTheSessionIsIgnored)
{
    Harness h;
    // A Google sign-in is left waiting, and one tick brings the buttons back while it still waits.
    signingIn (h);          // Google's sign-in waits in the browser
    h.tick();               // and the buttons come back
    h.session->onSignInClicked (OAuthProvider::discord);
    h.discord->answer (signedInAs ("discord-token", "d@example.com"));
    h.clock->runPosted();
    ASSERT_EQ (h.session->getState(), SessionState::connecting);
    // Only the Discord click started a sign-in. GitHub was never asked.
    EXPECT_EQ (h.github->authenticateCalls, 0);

    // The late Google answer is delivered after the Discord session has started.
    h.google->answer (signedInAs ("google-token", "g@example.com"));
    h.clock->runPosted();
    EXPECT_EQ (h.session->getState(), SessionState::connecting);
    EXPECT_EQ (h.session->getUser()->getAccessToken(), "discord-token");
    // Only the Discord token ever reached the backend. The late Google answer changed neither the
    // user nor the state.
    EXPECT_EQ (h.backend->tokensSeen, std::vector<std::string> { "discord-token" });
}

TEST (SessionStates, TheVerificationResendShowsItsResultAndThenLogsOut)
{
    Harness h;
    gated (h);
    // Reaching the gate for an unverified user opens exactly one dialog.
    ASSERT_EQ (h.dialogs->shown.size(), 1u);
    EXPECT_EQ (h.dialogs->shown[0].box.title, "Email Verification Required");

    // Answer 1 picks the resend button, and runPosted delivers the send and its result.
    h.dialogs->answerLast (1);
    h.clock->runPosted();
    EXPECT_EQ (h.backend->verificationEmails, 1);
    ASSERT_EQ (h.dialogs->shown.size(), 2u);
    EXPECT_EQ (h.dialogs->shown[1].box.title, "Email Sent");
    EXPECT_EQ (h.session->getState(), SessionState::gated) << "logged out only when the box is dismissed";

    // Dismissing the second box with answer 0 is what logs out and forgets the credential.
    h.dialogs->answerLast (0);
    EXPECT_EQ (h.session->getState(), SessionState::signedOut);
    EXPECT_FALSE (h.credentialKept());
}

TEST (SessionStates, ConnectingRotatesTheTipsEveryFourSeconds)
{
    Harness h;
    connecting (h);
    const auto& tips = sessiontexts::upsellTips();
    // With no cached tier, the free tier's tips are shown, starting at the first one.
    ASSERT_EQ (h.view.shown.tip, tips[0]) << "no cached tier: the free tier's tips";

    for (int second = 1; second <= 20; ++second)
    {
        h.tick();
        // The tip index is second / 4 modulo the tip count: seconds 1 to 3 show tip 0, seconds 4
        // to 7 show tip 1, and second 20 shows tip 5 modulo the count.
        EXPECT_EQ (h.view.shown.tip, tips[(second / 4) % tips.size()]) << second << " s";
    }
    // Once the 20 s have run out, the seconds suffix is gone and the text stands alone.
    EXPECT_EQ (h.view.shown.status, "Connecting to server...");
}

//==============================================================================
// Requests a page makes for the signed-in user, refused by the backend (401)
// in the middle of a session: the user asks the session for a new token.

struct Renewal
{
    const char* name;
    // Queued as the provider's single refresh answer before the refusals arrive.
    OAuthResult refreshAnswer;
    SessionState state;
    bool credentialKept;
    // When non-empty, the process session must hold this token and be valid. When empty, it must
    // be invalid.
    std::string processToken;        // "" when the process session was cleared
    std::string resentWith;          // "" when nothing was sent again
    // The status codes the pages' requests ended with, in order.
    std::vector<int> failures;       // what the pages heard
};

void PrintTo (const Renewal& r, std::ostream* os) { *os << r.name; }

class Renewals : public testing::TestWithParam<Renewal> {};

TEST_P (Renewals, ManyRefusalsAskTheProviderOnceAndTheAnswerDecidesForAll)
{
    const auto& r = GetParam();
    Harness h;
    signedIn (h);
    const auto user = h.session->getUser();
    ASSERT_NE (user, nullptr);

    // Three pages' requests refused at once.
    PageRequests pages;
    // Three requests from the same user are in flight before any refusal arrives.
    for (int i = 0; i < 3; ++i)
        pages.send (user);
    h.google->refreshAnswers = { r.refreshAnswer };
    // Every request is refused with a 401 together, and runPosted then delivers the one refresh's
    // answer.
    pages.refuseAll();
    h.clock->runPosted();

    // "refresh-7" is the stored refresh token. Seeing it once proves that the three refusals
    // shared a single refresh.
    EXPECT_EQ (h.google->refreshTokensSeen, std::vector<std::string> { "refresh-7" }) << "one refresh for all three";
    EXPECT_EQ (h.session->getState(), r.state) << toString (h.session->getState());
    EXPECT_EQ (h.credentialKept(), r.credentialKept);
    EXPECT_EQ (h.processSession.accessToken, r.processToken);
    EXPECT_EQ (h.processSession.valid, ! r.processToken.empty());
    EXPECT_EQ (pages.failures, r.failures);

    if (r.resentWith.empty())
    {
        EXPECT_TRUE (pages.sent.empty());
    }
    else
    {
        // A renewed token resends all three requests with it, updates the user object and updates
        // the stored record.
        ASSERT_EQ (pages.sent.size(), 3u);
        for (const auto& request : pages.sent)
            EXPECT_EQ (request.token, r.resentWith);
        EXPECT_EQ (user->getAccessToken(), r.resentWith);
        EXPECT_EQ (h.store->records[OAuthProvider::google].accessToken, r.resentWith);
    }

    if (r.state == SessionState::signedOut)
    {
        EXPECT_FALSE (user->isSignedIn());
        EXPECT_EQ (h.view.pagesUser, nullptr);
        // Signing out here leaves the status empty, the same as a refused restore.
        EXPECT_EQ (h.view.shown.status, juce::String()) << "signed out as a refused restore is, without a text";
    }
}

// The three answers decide all the requests together: a renewal resends them, a final refusal
// signs out and drops them silently, and a passing failure keeps the session and fails each
// request with 401.
INSTANTIATE_TEST_SUITE_P (Table, Renewals, testing::Values (
    Renewal { "RenewedTokenReachesEveryRequestTheStoreAndTheProcess", signedInAs ("renewed"),
              SessionState::signedIn, true, "renewed", "renewed", {} },
    Renewal { "RefusedForGoodSignsOutAndForgetsTheCredential", failedWith ("invalid_grant", true),
              SessionState::signedOut, false, "", "", {} },
    Renewal { "FailedForNowKeepsTheSessionAndTheCredential", failedWith ("Token refresh failed: HTTP 503"),
              SessionState::signedIn, true, "stored-token", "", { 401, 401, 401 } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (Renewals, TheFilesPagesRefreshJoinsARenewalUnderWay)
{
    Harness h;
    signedIn (h);

    PageRequests pages;
    pages.send (h.session->getUser());
    h.google->refreshAnswers = { signedInAs ("renewed") };
    pages.refuseAll();

    std::vector<std::string> handed;
    // The file view's request arrives while the pages' refresh is under way, and its callback gets
    // the same renewed token.
    h.session->refreshTokenForFileView ([&handed] (const std::string& token) { handed.push_back (token); });
    h.clock->runPosted();

    // One refresh served both the pages and the file view.
    EXPECT_EQ (h.google->refreshTokensSeen.size(), 1u);
    EXPECT_EQ (handed, std::vector<std::string> { "renewed" });
    ASSERT_EQ (pages.sent.size(), 1u);
    EXPECT_EQ (pages.sent[0].token, "renewed");
}

TEST (Renewals, ATokenAnotherEditorRenewedIsTakenWithoutARefresh)
{
    Harness h;
    signedIn (h);

    // Another editor renewed the same user's credential meanwhile (and spent
    // its refresh token).
    h.store->saveToken (signedInAs ("renewed-elsewhere"), OAuthProvider::google);

    PageRequests pages;
    pages.send (h.session->getUser());
    pages.refuseAll();
    h.clock->runPosted();

    // The session took the newer stored token without asking the provider, so the provider's
    // refresh token was never spent again.
    EXPECT_TRUE (h.google->refreshTokensSeen.empty());
    ASSERT_EQ (pages.sent.size(), 1u);
    EXPECT_EQ (pages.sent[0].token, "renewed-elsewhere");
    EXPECT_TRUE (pages.failures.empty());
}

TEST (Renewals, ASessionThatGoesDuringARenewalLeavesNoRequestWaiting)
{
    Harness h;
    signedIn (h);
    const auto user = h.session->getUser();

    PageRequests pages;
    pages.send (user);
    h.google->refreshAnswers = { signedInAs ("renewed") };
    pages.refuseAll();   // the provider's answer is posted, not yet handled

    // The session is destroyed while the provider's answer is still posted, so that answer runs
    // after the session has gone.
    h.session.reset();
    h.clock->runPosted();

    // The waiting request is failed with a 401 rather than left waiting for a token that will not
    // come.
    EXPECT_EQ (pages.failures, std::vector<int> { 401 }) << "told that no token will come";
    EXPECT_TRUE (pages.sent.empty());

    // Later refusals are not renewed by a session that has gone.
    pages.send (user);
    pages.refuseAll();
    h.clock->runPosted();
    EXPECT_EQ (pages.failures, (std::vector<int> { 401, 401 }));
    // Still one refresh in all: the refusal after the session has gone started none.
    EXPECT_EQ (h.google->refreshTokensSeen.size(), 1u);
}

//==============================================================================
// A session that goes while it waits to try again: the wait goes with it.

struct WaitingRetry
{
    const char* name;
    // Brings a fresh Harness to a failed attempt that has a delayed retry pending.
    std::function<void (Harness&, PageRequests&)> reach;    // a failed attempt waits for the next
    // Counts attempts so far, so the test can show that no attempt runs after the session closes.
    std::function<int (const Harness&)> attempts;
};

void PrintTo (const WaitingRetry& c, std::ostream* os) { *os << c.name; }

class ASessionClosedWhileItWaitsToRetry : public testing::TestWithParam<WaitingRetry> {};

TEST_P (ASessionClosedWhileItWaitsToRetry, LeavesNoDelayedCallAndTriesNoMore)
{
    const auto& c = GetParam();
    Harness h;
    PageRequests pages;
    c.reach (h, pages);
    // Without a pending delayed call, the closing below would prove nothing.
    ASSERT_GT (h.clock->pendingDelayed(), 0) << "nothing waits to be tried again";
    const auto attemptsBefore = c.attempts (h);

    h.session.reset();
    // Destroying the session must cancel its own delayed retry at once, not just leave it to find
    // nothing later.
    EXPECT_EQ (h.clock->pendingDelayed(), 0) << "a wait of the closed session is still pending";

    // 10000 ms is far past any retry delay the tables use, so a retry that survived the closing
    // would have run by now.
    h.clock->advance (10000);
    h.clock->runPosted();
    EXPECT_EQ (c.attempts (h), attemptsBefore);
}

INSTANTIATE_TEST_SUITE_P (Table, ASessionClosedWhileItWaitsToRetry, testing::Values (
    WaitingRetry { "TheRestoresRefresh",
                   [] (Harness& h, PageRequests&) { restoring (h); },
                   [] (const Harness& h) { return (int) h.google->refreshTokensSeen.size(); } },
    WaitingRetry { "ARenewalWhoseStoreDoesNotAnswer",
                   [] (Harness& h, PageRequests& pages)
                   {
                       signedIn (h);
                       // The store is set to fail its reads, which keeps the renewal waiting to
                       // try its read again.
                       h.store->failing.reads = -1;
                       pages.send (h.session->getUser());
                       pages.refuseAll();
                       h.clock->runPosted();
                   },
                   [] (const Harness& h) { return h.store->reads.load(); } }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
} // namespace sessiontransitionstests
