// A sign-out whose removal failed is tried again when the next editor of the
// process opens, and removes only the sign-in the user left: when the user
// has signed in again since in another host, that newer sign-in is theirs,
// stays and is restored as any other. Host A is one session's process; host
// B another process over the same credential store, with a process session,
// signed-in users and removals of its own.

#include "LogReader.h"
#include "OpeningRestore.h"
#include "SessionHarness.h"
#include "SessionTexts.h"

#include <gtest/gtest.h>

namespace signoutretrytests
{
namespace
{
using namespace sessiontest;

struct TwoHosts
{
    TwoHosts()
    {
        b.store = a.store;
        b.environment.credentialStore = a.store;
    }

    /** A's next editor, opening as an editor does: the removals that failed
        are tried again before the store is read. */
    std::unique_ptr<SessionController> openNextEditorInA()
    {
        auto next = std::make_unique<SessionController> (a.environment, SharedOAuthManagers { a.google, a.github, a.discord, a.microsoft },
                                                         a.backend, a.view, SessionController::beginRestore (a.environment));
        next->start();
        a.clock->runPosted();
        return next;
    }

    Harness a;
    Harness b;
};

void nothingElsewhere (TwoHosts&) {}

/** The user signs in again in host B, which showed the sign-in screen. */
void signInAgainInB (TwoHosts& hosts)
{
    auto& b = hosts.b;
    b.session->onSignInClicked (OAuthProvider::google);
    auto again = signedInAs ("b-token");
    again.refreshToken = "refresh-b";
    b.google->answer (again);
    b.clock->runPosted();
    ASSERT_EQ (b.session->getState(), SessionState::connecting);
}

/** Another host renews the record the user left; the provider keeps its
    refresh token. */
void renewedElsewhere (TwoHosts& hosts)
{
    auto renewed = hosts.a.store->records[OAuthProvider::google];
    renewed.accessToken = "renewed-elsewhere";
    hosts.a.store->records[OAuthProvider::google] = renewed;
}

void logOut (Harness& a) { a.session->performLogout(); }
void deleteAccount (Harness& a) { a.session->performAccountDeletionCleanup(); }

struct RetryCase
{
    const char* name;
    void (*leave) (Harness&);               // the user signs out in host A
    MemoryTokenStore::Failing atSignOut;    // and the removal fails
    void (*meanwhile) (TwoHosts&);
    MemoryTokenStore::Failing atRetry;      // the store as A's next editor opens
    const char* restoredToken;              // A's next editor restores with it; "": shows the sign-in screen
    const char* storedAfter;                // the access token stored at the end; "": none
    std::size_t givenUp;                    // the retries that found a newer sign-in and gave their removal up
};

void PrintTo (const RetryCase& c, std::ostream* os) { *os << c.name; }

class ARetriedSignOutRemoval : public testing::TestWithParam<RetryCase> {};

const MemoryTokenStore::Failing working {};
const MemoryTokenStore::Failing refusingTwoDeletions { 0, 0, 2 };
const MemoryTokenStore::Failing refusingEveryDeletion { 0, 0, -1 };
const MemoryTokenStore::Failing silent { -1, 0, 0 };
const MemoryTokenStore::Failing silentForTheRetry { 2, 0, 0 };     // the retry reads twice; the opening's read is answered

TEST_P (ARetriedSignOutRemoval, RemovesOnlyTheSignInTheUserLeftAndANewerOneIsRestored)
{
    const auto& c = GetParam();
    TwoHosts hosts;
    auto& a = hosts.a;
    signedOut (hosts.b);
    signedIn (a);

    a.store->failing = c.atSignOut;
    c.leave (a);
    ASSERT_EQ (a.view.shown.status, sessiontexts::signInNotRemovedText());
    ASSERT_TRUE (a.credentialKept());

    a.store->failing = working;
    c.meanwhile (hosts);
    a.store->failing = c.atRetry;

    const testsupport::LogReader log;
    const auto next = hosts.openNextEditorInA();
    a.store->failing = working;

    if (*c.restoredToken == '\0')
    {
        EXPECT_EQ (next->getState(), SessionState::signedOut) << "the user who signed out was restored";
        EXPECT_TRUE (a.backend->waiting.empty());
    }
    else
    {
        EXPECT_EQ (next->getState(), SessionState::connecting) << "the newer sign-in was not restored";
        ASSERT_EQ (a.backend->waiting.size(), 1u);
        EXPECT_EQ (a.backend->waiting.front().token, c.restoredToken);
    }

    if (*c.storedAfter == '\0')
        EXPECT_FALSE (a.credentialKept()) << "the sign-in the user left is still stored";
    else
        EXPECT_EQ (a.store->records[OAuthProvider::google].accessToken, c.storedAfter);

    const auto givenUp = log.linesContaining ("its removal is given up");
    EXPECT_EQ (givenUp.size(), c.givenUp) << log.text();
    for (const auto& line : givenUp)
        for (const auto* secret : { "b-token", "refresh-b", "stored-token", "refresh-7" })
            EXPECT_EQ (line.find (secret), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P (Table, ARetriedSignOutRemoval, testing::Values (
    RetryCase { "TheRecordLeftIsRemoved",                                    logOut, refusingTwoDeletions, nothingElsewhere, working,
                "", "", 0 },
    RetryCase { "TheRecordLeftIsRemovedThoughTheStoreWasSilentAtTheSignOut", logOut, silent, nothingElsewhere, working,
                "", "", 0 },
    RetryCase { "TheRecordLeftIsRemovedThoughRenewedElsewhere",              logOut, refusingTwoDeletions, renewedElsewhere, working,
                "", "", 0 },
    RetryCase { "TheRecordLeftIsRemovedThoughSilentAtTheSignOutThenRenewedElsewhere", logOut, silent, renewedElsewhere, working,
                "", "", 0 },
    RetryCase { "TheRecordLeftIsNotRestoredWhileTheRetryKeepsFailing",       logOut, refusingTwoDeletions, nothingElsewhere, silentForTheRetry,
                "", "stored-token", 0 },
    RetryCase { "ANewerSignInElsewhereStaysAndIsRestored",                   logOut, refusingTwoDeletions, signInAgainInB, working,
                "b-token", "b-token", 1 },
    RetryCase { "ANewerSignInStaysThoughTheStoreWasSilentAtTheSignOut",      logOut, silent, signInAgainInB, working,
                "b-token", "b-token", 1 },
    RetryCase { "ANewerSignInIsRestoredWhileTheRetryKeepsFailing",           logOut, refusingTwoDeletions, signInAgainInB, silentForTheRetry,
                "b-token", "b-token", 0 },
    RetryCase { "ANewerSignInIsRestoredWhileDeletionsKeepFailing",           logOut, refusingTwoDeletions, signInAgainInB, refusingEveryDeletion,
                "b-token", "b-token", 1 },

    // The deletion removes the record twice over: as the session's sign-out
    // and as the account's.
    RetryCase { "TheRecordOfADeletedAccountIsRemoved",                       deleteAccount, refusingEveryDeletion, nothingElsewhere, working,
                "", "", 0 },
    RetryCase { "ANewerSignInAfterAnAccountDeletionStaysAndIsRestored",      deleteAccount, refusingEveryDeletion, signInAgainInB, working,
                "b-token", "b-token", 2 },
    RetryCase { "ANewerSignInStaysThoughTheStoreWasSilentAtTheDeletion",     deleteAccount, silent, signInAgainInB, working,
                "b-token", "b-token", 2 }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
} // namespace signoutretrytests
