// One credential is stored per provider and shared by every editor and host
// process, so the record a session finds may have become another user's, or
// gone, or been renewed elsewhere. Driven without a window or a network: the
// store, the providers and the clock are stand-ins the test answers.

#include "AliveFlag.h"
#include "RefreshFlights.h"
#include "SessionHarness.h"

#include <gtest/gtest.h>

#include <optional>

namespace credentialownershiptests
{
using namespace sessiontest;

namespace
{
// The owner of the google record that the tests spend "refresh-7" for; its user id matches own's,
// so settleRefresh and the flights treat own as this owner's record.
const auto owner = CredentialOwner::of (OAuthProvider::google, "user-7");

StoredToken recordOf (const std::string& userId, const std::string& accessToken, const std::string& refreshToken)
{
    StoredToken record;
    record.userId = userId;
    record.email = userId + "@example.com";
    record.accessToken = accessToken;
    record.refreshToken = refreshToken;
    record.expiresAt = juce::Time::currentTimeMillis() / 1000 + 3600;
    return record;
}

/** A refresh answer: new tokens, the refresh token rotated, no user. */
OAuthResult refreshedAs (const std::string& accessToken, const std::string& refreshToken = "refresh-8")
{
    // Starts from a sign-in answer and clears its user and email, so any user the landing's tokens
    // carry must come from the stored record; the test checks this at the landing's userId.
    auto answer = signedInAs (accessToken);
    answer.userId.clear();
    answer.email.clear();
    answer.refreshToken = refreshToken;
    return answer;
}

OAuthResult withoutToken()
{
    // A refresh answer with an empty access token; the table expects it to land as failedForNow,
    // the same as an HTTP 503, and to leave the record as it was.
    auto answer = refreshedAs ("");
    return answer;
}

//==============================================================================
// An answer to the refresh of "refresh-7", read from user-7's record, settled
// with what the store holds when it comes, and with a store that may fail.

struct Settling
{
    // The row's name, printed by PrintTo and used as the instantiated test's name.
    const char* name;
    // The record for google when the answer lands; nullopt means the store holds none.
    std::optional<StoredToken> storedWhenItComes;
    OAuthResult answer;
    RefreshLanding::Outcome outcome;
    std::string handedToken;                // renewed: the token to send from now on
    std::optional<StoredToken> storedAfter; // userId, access and refresh token compared
    // Which store step fails; the three constants below each set one field to 1, and each
    // constant's name says which step.
    MemoryTokenStore::Failing failing = {};
    bool keptUnsaved = false;               // the answer stays in the process until it is saved
    // Passed to CredentialOwner::of; the two "WithoutAnId" rows set it to the empty string.
    std::string ownerId = "user-7";
};

void PrintTo (const Settling& s, std::ostream* os) { *os << s.name; }

using Outcome = RefreshLanding::Outcome;
// Holds "refresh-7", the token each settling spends, so only this record still holds the spent
// token.
const auto own = recordOf ("user-7", "old-token", "refresh-7");
// Same user, but its refresh token is "refresh-9", so the spent token has been replaced since the
// refresh was asked.
const auto ownRenewedElsewhere = recordOf ("user-7", "elsewhere", "refresh-9");
const auto anotherUsers = recordOf ("b-1", "b-token", "refresh-b");
// Holds the spent "refresh-7" but has no user id; only the id rule keeps an owner without an id
// from acting on it.
const auto nobodys = recordOf ("", "x-token", "refresh-7");
// The refusal used by the table; it deletes the record only when the record still holds the spent
// token and belongs to the owner.
const auto refused = failedWith ("invalid_grant", true);
const MemoryTokenStore::Failing unreadable { 1, 0, 0 };
const MemoryTokenStore::Failing refusingSaves { 0, 1, 0 };
const MemoryTokenStore::Failing refusingDeletes { 0, 0, 1 };

// Each row gives the record when the answer comes, the answer, the expected outcome, the token
// handed on, and the record afterwards. For example, in the sixth row "refresh-7" is refused while
// the record already holds "refresh-9": the outcome is renewed with "elsewhere" handed on, and the
// record is left untouched.
const Settling settlings[] {
    { "ASuccessIsSavedWithTheRecordsUser", own, refreshedAs ("renewed"), Outcome::renewed, "renewed",
      recordOf ("user-7", "renewed", "refresh-8") },
    { "ASuccessForARecordRenewedElsewhereLeavesTheRecord", ownRenewedElsewhere, refreshedAs ("renewed"),
      Outcome::renewed, "renewed", ownRenewedElsewhere },
    { "ASuccessForAnotherUsersRecordTouchesNothing", anotherUsers, refreshedAs ("renewed"), Outcome::notTheirs, "",
      anotherUsers },
    { "ASuccessForAGoneRecordWritesNothing", std::nullopt, refreshedAs ("renewed"), Outcome::notTheirs, "", std::nullopt },
    { "ARefusalDeletesTheRecordHoldingTheRefusedToken", own, refused, Outcome::refusedForGood, "", std::nullopt },
    { "ARefusalOfATokenReplacedMeanwhileTakesTheRecordAsItIs", ownRenewedElsewhere, refused, Outcome::renewed,
      "elsewhere", ownRenewedElsewhere },
    { "ARefusalForAnotherUsersRecordTouchesNothing", anotherUsers, refused, Outcome::notTheirs, "", anotherUsers },
    { "AFailureForNowTouchesNothing", own, failedWith ("Token refresh failed: HTTP 503"), Outcome::failedForNow, "", own },
    { "AnAnswerWithoutATokenIsAFailureForNow", own, withoutToken(), Outcome::failedForNow, "", own },

    // A user without an id owns nothing, a record without one least of all.
    { "AnOwnerWithoutAnIdOwnsNoRecordWithoutOne", nobodys, refreshedAs ("renewed"), Outcome::notTheirs, "", nobodys,
      {}, false, "" },
    { "AnOwnerWithoutAnIdDeletesNoRecordWithoutOne", nobodys, refused, Outcome::notTheirs, "", nobodys, {}, false, "" },

    // A store that does not answer is never a record gone or another user's.
    { "ASuccessWhoseStoreCannotBeReadIsUsedAndKeptUnsaved", own, refreshedAs ("renewed"), Outcome::renewed, "renewed",
      own, unreadable, true },
    { "ARefusalWhoseStoreCannotBeReadIsNotSettledAndDeletesNothing", own, refused, Outcome::notSettled, "", own,
      unreadable },
    { "ASuccessWhoseSaveFailsIsUsedAndKeptUnsaved", own, refreshedAs ("renewed"), Outcome::renewed, "renewed", own,
      refusingSaves, true },
    { "ARefusalWhoseDeletionFailsIsStillRefused", own, refused, Outcome::refusedForGood, "", own, refusingDeletes },
};

class SettledRefreshes : public testing::TestWithParam<Settling> {};

TEST_P (SettledRefreshes, ActOnlyOnTheOwnersRecordWhileItHoldsTheSpentToken)
{
    const auto& s = GetParam();
    MemoryTokenStore store;
    if (s.storedWhenItComes.has_value())
        store.records[OAuthProvider::google] = *s.storedWhenItComes;
    store.failing = s.failing;

    // Settles with the spent token "refresh-7" and the current time in seconds; the nullopt
    // argument is the same in every row, so only the store, the owner and the answer vary.
    const auto settled = settleRefresh (store, CredentialOwner::of (OAuthProvider::google, s.ownerId), "refresh-7",
                                        s.answer, std::nullopt, juce::Time::currentTimeMillis() / 1000);
    const auto& landing = settled.landing;

    EXPECT_EQ (landing.outcome, s.outcome);
    // Only a renewed landing carries tokens; they keep the record's user "user-7" even though
    // refreshedAs clears the answer's user.
    if (s.outcome == Outcome::renewed)
    {
        EXPECT_EQ (landing.tokens.accessToken, s.handedToken);
        EXPECT_EQ (landing.tokens.userId, "user-7") << "the tokens keep the record's user";
    }

    // An unsaved result exists exactly in the rows whose store could not be read or refused the
    // save. It carries the user, the spent token and the new record, so the answer can be saved
    // later.
    ASSERT_EQ (settled.unsaved.has_value(), s.keptUnsaved);
    if (s.keptUnsaved)
    {
        EXPECT_EQ (settled.unsaved->userId, "user-7");
        EXPECT_EQ (settled.unsaved->storedRefreshToken, "refresh-7");
        EXPECT_EQ (settled.unsaved->record.accessToken, "renewed");
        EXPECT_EQ (settled.unsaved->record.refreshToken, "refresh-8");
    }

    // Only the user and the two tokens are compared; expiresAt is left out because recordOf stamps
    // it with the time of building.
    const auto after = store.loadToken (OAuthProvider::google);
    ASSERT_EQ (after.has_value(), s.storedAfter.has_value());
    if (after.has_value())
    {
        EXPECT_EQ (after->userId, s.storedAfter->userId);
        EXPECT_EQ (after->accessToken, s.storedAfter->accessToken);
        EXPECT_EQ (after->refreshToken, s.storedAfter->refreshToken);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, SettledRefreshes, testing::ValuesIn (settlings),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (UnsettledRefreshes, TellAProvidersFailureAsTheProvidersWhetherOrNotTheStoreCouldBeRead)
{
    // The restore's last attempt shows the error after "Session restore
    // failed: ": a failure of the provider's is never told as the store's.
    for (const auto& answer : { withoutToken(), failedWith ("Token refresh failed: HTTP 503") })
    {
        SCOPED_TRACE (answer.errorMessage);
        MemoryTokenStore store;
        store.records[OAuthProvider::google] = own;
        const auto now = juce::Time::currentTimeMillis() / 1000;

        // The same answer is settled twice: once against a readable store holding own, and once
        // with no store read at all. Both must give failedForNow and the same error text.
        const auto settled = settleRefresh (store, owner, "refresh-7", answer, std::nullopt, now).landing;
        const auto unsettled = settleUnread (owner, "refresh-7", answer, std::nullopt, now).landing;
        EXPECT_EQ (unsettled.outcome, Outcome::failedForNow);
        EXPECT_EQ (unsettled.outcome, settled.outcome);
        EXPECT_EQ (unsettled.error, settled.error);
    }
}

//==============================================================================
TEST (RefreshFlights, OneRefreshOfATokenAtATimeWhoseAnswerIsSavedWhenItsAskerHasGone)
{
    // With refreshes held, the provider answers only when answerHeldRefresh is called, so both
    // askers are queued before any answer exists.
    auto provider = std::make_shared<ScriptedProvider> (OAuthProvider::google);
    provider->holdRefreshes = true;
    auto store = std::make_shared<MemoryTokenStore>();
    store->records[OAuthProvider::google] = own;
    auto clock = std::make_shared<ManualClock>();
    RefreshFlights flights;
    const auto inPlace = std::make_shared<InPlaceCredentialLocking>();

    // The first asker goes before the answer, as an editor closed meanwhile.
    auto goneAsker = makeAliveFlag();
    std::vector<std::string> handed;
    const auto collect = [&handed] (const RefreshLanding& landing) { handed.push_back (landing.tokens.accessToken); };

    // The first asker's callback is wrapped in ifAlive, so it is dropped once goneAsker is set to
    // false.
    flights.refresh (provider, store, owner, "refresh-7", nullptr, inPlace, clock, ifAlive (goneAsker, collect));
    // A second refresh of the same token while the first is in flight joins it: the provider sees
    // "refresh-7" once.
    flights.refresh (provider, store, owner, "refresh-7", nullptr, inPlace, clock, collect);
    EXPECT_EQ (provider->refreshTokensSeen, std::vector<std::string> { "refresh-7" }) << "the second waits for the first";

    goneAsker->store (false);
    provider->answerHeldRefresh (refreshedAs ("renewed"));
    // Landings are posted to the clock rather than delivered from inside the provider's callback,
    // so nothing arrives until runPosted.
    EXPECT_TRUE (handed.empty()) << "never inside the provider's call";
    clock->runPosted();

    // Only the living asker is handed the tokens, yet the answer is still saved, with the rotated
    // refresh token "refresh-8".
    EXPECT_EQ (handed, std::vector<std::string> { "renewed" });
    EXPECT_EQ (store->records[OAuthProvider::google].accessToken, "renewed");
    EXPECT_EQ (store->records[OAuthProvider::google].refreshToken, "refresh-8");

    // Landed: the next refresh spends the rotated token.
    flights.refresh (provider, store, owner, "refresh-8", nullptr, inPlace, clock, collect);
    EXPECT_EQ (provider->refreshTokensSeen, (std::vector<std::string> { "refresh-7", "refresh-8" }));
}

//==============================================================================
// A signed-in user whose stored record has meanwhile gone, or become another
// user's (another editor signed out and someone else signed in).

struct LostRecord
{
    const char* name;
    bool anotherUsersRecord;
    bool byLogout;              // else: a request the backend refuses
};

void PrintTo (const LostRecord& l, std::ostream* os) { *os << l.name; }

class LostRecords : public testing::TestWithParam<LostRecord> {};

TEST_P (LostRecords, EndTheSessionAndLeaveWhatIsAnotherUsersAlone)
{
    const auto& l = GetParam();
    Harness h;
    signedIn (h);
    const auto user = h.session->getUser();

    // The signed-in user's record is removed behind the session's back, as another editor signing
    // out would.
    h.store->records.erase (OAuthProvider::google);
    if (l.anotherUsersRecord)
    {
        h.store->records[OAuthProvider::google] = anotherUsers;
        // The process session also becomes b-1's, so the test can check it survives the first
        // user's session ending.
        h.processSession = { "google", "b-token", "b-1", "b@example.com", true, 0 };
    }

    PageRequests pages;
    if (l.byLogout)
    {
        h.session->performLogout();
    }
    else
    {
        // The backend refuses every request; with the record gone or another user's, nothing is
        // retried with its token and no failure is reported.
        pages.send (user);
        pages.refuseAll();
        h.clock->runPosted();
        EXPECT_TRUE (pages.sent.empty()) << "nothing is sent with another user's token";
        EXPECT_TRUE (pages.failures.empty()) << "the ended user's requests report nothing";
    }

    EXPECT_TRUE (h.google->refreshTokensSeen.empty()) << "nobody else's refresh token is spent";
    EXPECT_EQ (h.session->getState(), SessionState::signedOut);
    EXPECT_FALSE (user->isSignedIn());
    EXPECT_EQ (h.view.shown.status, juce::String());

    // Another user's record and process session must come through unchanged, tokens included.
    if (l.anotherUsersRecord)
    {
        ASSERT_TRUE (h.credentialKept());
        EXPECT_EQ (h.store->records[OAuthProvider::google].accessToken, "b-token");
        EXPECT_EQ (h.store->records[OAuthProvider::google].refreshToken, "refresh-b");
        EXPECT_TRUE (h.processSession.isOf ("google", "b-1")) << "the other user's process session stays";
        EXPECT_EQ (h.processSession.accessToken, "b-token");
    }
}

INSTANTIATE_TEST_SUITE_P (Table, LostRecords, testing::Values (
    LostRecord { "RefusedWithAnotherUsersRecord", true, false },
    LostRecord { "RefusedWithTheRecordGone", false, false },
    LostRecord { "LogoutWithAnotherUsersRecord", true, true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (OwnRecords, ASignInThatNamesNoUserFailsAndStoresNothing)
{
    Harness h;
    signingIn (h);
    // A sign-in answer with no user id cannot own a record, so the sign-in fails into the
    // countdown and nothing is saved.
    auto nobody = signedInAs ("token-of-nobody");
    nobody.userId.clear();
    h.google->answer (nobody);
    h.clock->runPosted();

    EXPECT_EQ (h.session->getState(), SessionState::failureCountdown);
    EXPECT_FALSE (h.credentialKept());
    EXPECT_FALSE (h.processSession.valid);
    EXPECT_TRUE (h.backend->waiting.empty()) << "a session started for nobody";
}

TEST (OwnRecords, ARefusedRequestOfASignInWithoutRefreshTokenFailsAndKeepsTheCredentialAndSession)
{
    // GitHub issues no refresh token: nothing can renew its token.
    Harness h;
    // Stored with no refresh token and already expired (expiresIn 0), so a refused request cannot
    // be renewed.
    auto gitHub = signedInAs ("github-token");
    gitHub.refreshToken.clear();
    gitHub.expiresIn = 0;
    h.store->saveToken (gitHub, OAuthProvider::github);
    h.start();
    h.backend->succeed (verifiedUser());
    ASSERT_EQ (h.session->getState(), SessionState::signedIn);

    PageRequests pages;
    pages.send (h.session->getUser());
    pages.refuseAll();
    h.clock->runPosted();

    // The refusal reaches the request as its own 401, while the session, the user and the stored
    // record stay.
    EXPECT_EQ (pages.failures, std::vector<int> { 401 }) << "the request fails with its own error";
    EXPECT_EQ (h.session->getState(), SessionState::signedIn);
    EXPECT_TRUE (h.session->getUser()->isSignedIn());
    EXPECT_EQ (h.store->records.count (OAuthProvider::github), 1u);
    EXPECT_TRUE (h.github->refreshTokensSeen.empty());
}

TEST (OwnRecords, ARestoreWhoseRecordBecomesAnotherUsersDuringItsRefreshSavesNothingAndSignsOut)
{
    Harness h;
    h.storeGoogle (true);
    h.google->holdRefreshes = true;
    h.start();
    ASSERT_EQ (h.google->refreshTokensSeen, std::vector<std::string> { "refresh-7" });

    // The record turns into b-1's while the refresh is held, so the answer lands on another user's
    // record and must not overwrite it.
    h.store->records[OAuthProvider::google] = anotherUsers;
    h.google->answerHeldRefresh (refreshedAs ("renewed"));
    h.clock->runPosted();

    EXPECT_EQ (h.store->records[OAuthProvider::google].userId, "b-1");
    EXPECT_EQ (h.store->records[OAuthProvider::google].accessToken, "b-token");
    EXPECT_EQ (h.session->getState(), SessionState::signedOut);
    EXPECT_EQ (h.view.shown.status, juce::String());
    EXPECT_TRUE (h.backend->waiting.empty()) << "no session starts";
}

TEST (OwnRecords, TwoSessionsRestoringTogetherSpendTheRefreshTokenOnce)
{
    Harness h;
    h.storeGoogle (true);
    h.google->holdRefreshes = true;
    h.start();

    RecordingView secondView;
    // The second controller restores from the same environment and store, so both restores spend
    // "refresh-7".
    SessionController second (h.environment, SharedOAuthManagers { h.google, h.github, h.discord, h.microsoft },
                              h.backend, secondView, SessionController::restoreSession (h.environment));
    second.start();
    h.clock->runPosted();
    ASSERT_EQ (h.google->refreshTokensSeen, std::vector<std::string> { "refresh-7" });

    h.google->answerHeldRefresh (refreshedAs ("renewed"));
    h.clock->runPosted();

    EXPECT_EQ (h.session->getState(), SessionState::connecting);
    EXPECT_EQ (second.getState(), SessionState::connecting);
    // Both sessions start with the one renewed token, and the store keeps the single rotation
    // "refresh-8".
    EXPECT_EQ (h.backend->tokensSeen, (std::vector<std::string> { "renewed", "renewed" }));
    EXPECT_EQ (h.store->records[OAuthProvider::google].refreshToken, "refresh-8");
    EXPECT_EQ (h.session->getUser()->getUserId(), "user-7");
}
} // namespace
} // namespace credentialownershiptests
