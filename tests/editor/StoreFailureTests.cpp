// A credential store that fails, as a real one does (a Secret Service that is
// not running, a Credential Manager that refuses): it is never read as "no
// record". Driven through the session's own wiring without a window or a
// network: the store, the providers and the clock are stand-ins.

#include "LogReader.h"
#include "SessionHarness.h"
#include "SessionTexts.h"

#include <gtest/gtest.h>

using namespace sessiontest;

namespace
{
/** A refresh answer: new tokens, the refresh token rotated, no user. */
OAuthResult rotatedTo (const std::string& accessToken, const std::string& refreshToken)
{
    auto answer = signedInAs (accessToken);
    answer.userId.clear();
    answer.refreshToken = refreshToken;
    return answer;
}

//==============================================================================
struct FailedRemoval
{
    const char* name;
    MemoryTokenStore::Failing failing;
    bool removed;
};

void PrintTo (const FailedRemoval& f, std::ostream* os) { *os << f.name; }

class LogoutWithAFailingStore : public testing::TestWithParam<FailedRemoval> {};

TEST_P (LogoutWithAFailingStore, TriesOnceMoreAndTellsTheUserWhenTheSignInStays)
{
    const auto& f = GetParam();
    Harness h;
    signedIn (h);
    h.store->failing = f.failing;

    const testsupport::LogReader log;
    h.session->performLogout();

    EXPECT_EQ (h.session->getState(), SessionState::signedOut);
    EXPECT_FALSE (h.processSession.valid);
    EXPECT_EQ (h.credentialKept(), ! f.removed);
    EXPECT_EQ (log.count ("trying again"), 1) << "a failed removal is tried once more, and only once";

    if (f.removed)
    {
        EXPECT_EQ (h.view.shown.status, juce::String());
        EXPECT_EQ (log.count ("Cleared Keychain token for provider: google"), 1);
    }
    else
    {
        EXPECT_EQ (h.view.shown.status, sessiontexts::signInNotRemovedText()) << "the user is not told";
        EXPECT_EQ (h.view.shown.tone, SignInDisplay::Tone::error);
        EXPECT_EQ (log.linesContaining ("[ERROR] Could not remove the Keychain token for provider: google").size(), 1u);
        EXPECT_EQ (log.count ("Kept Keychain token"), 0) << "a failure reported as another user's record";

        h.tick (2);
        EXPECT_EQ (h.view.shown.status, sessiontexts::signInNotRemovedText()) << "the text stays until the user acts";
    }
}

INSTANTIATE_TEST_SUITE_P (Table, LogoutWithAFailingStore, testing::Values (
    FailedRemoval { "ADeletionRefusedOnce", { 0, 0, 1 }, true },
    FailedRemoval { "AReadWithoutAnswerOnce", { 1, 0, 0 }, true },
    FailedRemoval { "ADeletionRefusedTwice", { 0, 0, 2 }, false },
    FailedRemoval { "AStoreThatNeverAnswers", { -1, 0, 0 }, false }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST (RenewalWithAFailingStore, AStoreThatDoesNotAnswerFailsForNowAndKeepsTheSession)
{
    Harness h;
    signedIn (h);
    const auto user = h.session->getUser();
    h.store->failing.reads = -1;

    PageRequests pages;
    pages.send (user);
    pages.refuseAll();
    h.clock->runPosted();

    EXPECT_EQ (pages.failures, std::vector<int> { 401 }) << "the refused request fails with its own error";
    EXPECT_EQ (h.session->getState(), SessionState::signedIn) << "an unread store was taken for another user's record";
    EXPECT_TRUE (user->isSignedIn());
    EXPECT_TRUE (h.google->refreshTokensSeen.empty());
    EXPECT_TRUE (h.credentialKept());
    EXPECT_TRUE (h.processSession.isOf ("google", "user-7"));

    // Once the store answers again, the next refusal renews.
    h.store->failing.reads = 0;
    h.google->refreshAnswers = { rotatedTo ("renewed", "refresh-8") };
    pages.send (user);
    pages.refuseAll();
    h.clock->runPosted();
    ASSERT_EQ (pages.sent.size(), 1u);
    EXPECT_EQ (pages.sent[0].token, "renewed");
}

struct UnsavedAnswer
{
    const char* name;
    int savesRefused;      // the first refresh's save, then the retry at the next renewal
};

void PrintTo (const UnsavedAnswer& u, std::ostream* os) { *os << u.name; }

class ARotatedAnswerWhoseSaveFailed : public testing::TestWithParam<UnsavedAnswer> {};

TEST_P (ARotatedAnswerWhoseSaveFailed, IsKeptForItsUserAndItsRefreshTokenSpentNext)
{
    Harness h;
    signedIn (h);
    const auto user = h.session->getUser();

    // The provider rotates: "refresh-7" is spent by the first refresh.
    h.store->failing.saves = GetParam().savesRefused;
    h.google->refreshAnswers = { rotatedTo ("renewed", "refresh-8"), rotatedTo ("renewed-again", "refresh-9") };

    PageRequests pages;
    pages.send (user);
    pages.refuseAll();
    h.clock->runPosted();

    ASSERT_EQ (pages.sent.size(), 1u);
    EXPECT_EQ (pages.sent[0].token, "renewed");
    EXPECT_EQ (h.store->records[OAuthProvider::google].refreshToken, "refresh-7") << "the store refused the save";
    EXPECT_EQ (h.processSession.accessToken, "renewed");

    // The renewed token is refused in turn: the next refresh spends the
    // rotated refresh token, never the spent one the store still held.
    pages.sent.clear();
    pages.send (user);
    pages.refuseAll();
    h.clock->runPosted();

    EXPECT_EQ (h.google->refreshTokensSeen, (std::vector<std::string> { "refresh-7", "refresh-8" }));
    ASSERT_EQ (pages.sent.size(), 1u);
    EXPECT_EQ (pages.sent[0].token, "renewed-again");
    EXPECT_EQ (h.session->getState(), SessionState::signedIn);
    EXPECT_EQ (h.store->records[OAuthProvider::google].accessToken, "renewed-again");
    EXPECT_EQ (h.store->records[OAuthProvider::google].refreshToken, "refresh-9");
    EXPECT_EQ (h.store->records[OAuthProvider::google].userId, "user-7");
}

INSTANTIATE_TEST_SUITE_P (Table, ARotatedAnswerWhoseSaveFailed, testing::Values (
    UnsavedAnswer { "SavedAtTheNextRenewal", 1 },
    UnsavedAnswer { "StillUnsavedAtTheNextRenewal", 2 }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
