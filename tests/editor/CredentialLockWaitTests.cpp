// The steps over a stored credential take its cross-process lock on a
// thread of their own: while another process (here another thread, which
// the lock excludes the same way) holds it, the message thread goes on and
// the refresh waits; once the lock goes, the refresh runs and lands.

#include "CrossProcessLock.h"
#include "SessionHarness.h"

#include <chrono>
#include <thread>

using namespace sessiontest;
using namespace std::chrono_literals;

TEST (CredentialLockWait, TheMessageThreadGoesOnWhileAnotherHolderHasTheCredentialsLock)
{
    Harness h;
    h.environment.credentialLocking = CredentialLocking::acrossProcesses();
    h.storeGoogle (true);
    h.google->refreshAnswers = { signedInAs ("renewed-token") };

    auto elsewhere = platform::CrossProcessLock::acquire (CredentialLocking::lockName (OAuthProvider::google), 1s);
    ASSERT_NE (elsewhere, nullptr);

    const auto startedAt = std::chrono::steady_clock::now();
    h.start();
    h.tick (2);
    h.clock->runPosted();
    EXPECT_LT (std::chrono::steady_clock::now() - startedAt, 500ms) << "the session's start waited for the lock";

    EXPECT_TRUE (h.google->refreshTokensSeen.empty()) << "a refresh started while another holder had the lock";
    EXPECT_EQ (h.session->getState(), SessionState::restoring);

    elsewhere.reset();
    ASSERT_TRUE (h.clock->runPostedUntil ([&h] { return ! h.google->refreshTokensSeen.empty(); }));
    ASSERT_TRUE (h.clock->runPostedUntil ([&h] { return h.session->getState() != SessionState::restoring; }));
    EXPECT_EQ (h.google->refreshTokensSeen.size(), 1u);
    ASSERT_TRUE (h.store->records.count (OAuthProvider::google) != 0);
    EXPECT_EQ (h.store->records[OAuthProvider::google].accessToken, "renewed-token");
}

TEST (CredentialLockWait, ARestoreLeavesADeadRecordThatAnotherHolderIsWorkingOnAndDeletesItOtherwise)
{
    Harness h;
    h.environment.credentialLocking = CredentialLocking::acrossProcesses();
    auto dead = signedInAs ("dead-token");
    dead.refreshToken.clear();
    dead.expiresIn = 0;
    h.store->saveToken (dead, OAuthProvider::google);

    {
        auto elsewhere = platform::CrossProcessLock::acquire (CredentialLocking::lockName (OAuthProvider::google), 1s);
        ASSERT_NE (elsewhere, nullptr);
        EXPECT_FALSE (SessionController::restoreSession (h.environment).restored);
        EXPECT_TRUE (h.credentialKept()) << "deleted while another holder had the lock";
    }

    EXPECT_FALSE (SessionController::restoreSession (h.environment).restored);
    EXPECT_FALSE (h.credentialKept());
}
