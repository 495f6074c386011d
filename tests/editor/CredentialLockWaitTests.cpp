// The steps over a stored credential take its cross-process lock on a
// thread of their own: while another process (here another thread, which
// the lock excludes the same way) holds it, the message thread goes on and
// the refresh waits; once the lock goes, the refresh runs and lands.

#include "CrossProcessLock.h"
#include "LogReader.h"
#include "SessionHarness.h"

#include <chrono>
#include <string>
#include <thread>
#include <tuple>

namespace credentiallockwaittests
{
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

namespace
{
/** A write of the stored credential while another holder (a host that
    stopped answering) keeps its lock far longer than a step waits for it. */
struct QueuedWrite
{
    const char* name;
    bool signIn;        // a sign-in's save; else a logout's removal
};

void PrintTo (const QueuedWrite& c, std::ostream* os) { *os << c.name; }

int writesOf (const Harness& h) { return h.store->saves + h.store->deletes; }

/** A write asked while another host holds the credential's lock. */
struct WriteBehindAnotherHost
{
    std::unique_ptr<platform::CrossProcessLock> elsewhere;     // null: the lock could not be taken
    int writesBefore = 0;
};

/** Signs h in (or lets it wait for a sign-in), takes the credential's lock
    as another host would, then asks the write. */
WriteBehindAnotherHost askWriteWhileAnotherHostHoldsTheLock (Harness& h, const QueuedWrite& write)
{
    if (write.signIn)
        signingIn (h);
    else
        signedIn (h);

    WriteBehindAnotherHost asked;
    asked.elsewhere = platform::CrossProcessLock::acquire (CredentialLocking::lockName (OAuthProvider::google), 1s);
    if (asked.elsewhere == nullptr)
        return asked;
    asked.writesBefore = writesOf (h);

    if (write.signIn)
    {
        h.google->answer (signedInAs ("new-token"));
        h.clock->runPosted();
    }
    else
    {
        h.session->performLogout();
    }
    return asked;
}

class AWriteWhileAnotherHolderKeepsTheLock : public testing::TestWithParam<QueuedWrite>
{
protected:
    void SetUp() override { CredentialLocking::setLockWaitForTesting (50); }
    void TearDown() override { CredentialLocking::setLockWaitForTesting (0); }
};

TEST_P (AWriteWhileAnotherHolderKeepsTheLock, WaitsForItWhileTheSessionGoesOnFromMemory)
{
    const auto& c = GetParam();
    LaneHarness h;
    auto asked = askWriteWhileAnotherHostHoldsTheLock (h, c);
    ASSERT_NE (asked.elsewhere, nullptr);
    const auto writesBefore = asked.writesBefore;
    if (c.signIn)
        EXPECT_EQ (h.session->getState(), SessionState::connecting) << "the sign-in waited for its save";
    else
        EXPECT_EQ (h.session->getState(), SessionState::signedOut);

    // Six times the wait of a read: the write is still not made.
    const auto waitedUntil = std::chrono::steady_clock::now() + 300ms;
    while (std::chrono::steady_clock::now() < waitedUntil)
    {
        h.clock->runPosted();
        std::this_thread::sleep_for (5ms);
    }
    EXPECT_EQ (writesOf (h), writesBefore) << "written without the lock";

    asked.elsewhere.reset();
    ASSERT_TRUE (h.clock->runPostedUntil ([&] { return h.credentialKept() == c.signIn && writesOf (h) != writesBefore; }))
        << "the write never came once the lock was free";
    if (c.signIn)
    {
        EXPECT_EQ (h.store->records[OAuthProvider::google].accessToken, "new-token");
    }
}

INSTANTIATE_TEST_SUITE_P (Table, AWriteWhileAnotherHolderKeepsTheLock, testing::Values (
    QueuedWrite { "ASignInsSave",      true },
    QueuedWrite { "ALogoutsRemoval",   false }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace

//==============================================================================
namespace
{
/** A read of the credential, asked by another editor of the process behind
    a write that waits for the lock another host keeps, and the reader's
    screen once it was answered busy: after its last try, a refresh's in the
    user's words; a second read of an opening as a store that does not
    answer, the sign-in screen without a text. */
struct ReadBehind
{
    const char* name;
    void (*ask) (Harness& reader, PageRequests& pages);
    const char* shownBusy;
};

void PrintTo (const ReadBehind& c, std::ostream* os) { *os << c.name; }

constexpr const char* busyText = "Your sign-in is busy in another window or host. It is kept and tried again next time, or you can sign in now.";

class AReadBehindAWriteThatWaitsForAnotherHost : public testing::TestWithParam<std::tuple<QueuedWrite, ReadBehind>>
{
protected:
    void SetUp() override { CredentialLocking::setLockWaitForTesting (100); }
    void TearDown() override { CredentialLocking::setLockWaitForTesting (0); }
};

TEST_P (AReadBehindAWriteThatWaitsForAnotherHost, IsAnsweredBusyWithinTheLocksBoundAndTheWriteComesAfter)
{
    const auto& [write, read] = GetParam();
    LaneHarness writer;
    auto asked = askWriteWhileAnotherHostHoldsTheLock (writer, write);
    ASSERT_NE (asked.elsewhere, nullptr);
    const auto writesBefore = asked.writesBefore;

    const testsupport::LogReader log;
    LaneHarness reader;
    PageRequests pages;
    read.ask (reader, pages);

    // The reader's screen, while the write still waits for the other host.
    // A try answered busy is tried again after a wait of a fraction of a
    // second, which passes on the reader's clock as soon as it is set; an
    // opening's own bound (seconds) never passes: it must not be what ends
    // the reader's wait.
    const auto shownBusy = [&reader, &read]
    {
        return reader.session->getState() == SessionState::signedOut && reader.view.shown.providerColumn
            && reader.view.shown.status == juce::String (read.shownBusy);
    };
    const bool answered = reader.clock->runPostedUntil ([&reader, &shownBusy]
    {
        auto& clock = *reader.clock;
        if (! clock.delayed.empty() && clock.delayed.begin()->first - clock.now <= 1000)
            clock.advance (static_cast<int> (clock.delayed.begin()->first - clock.now));
        return shownBusy();
    });
    const bool writeStillWaits = writesOf (writer) == writesBefore;

    asked.elsewhere.reset();
    ASSERT_TRUE (writer.clock->runPostedUntil ([&] { return writesOf (writer) != writesBefore; }))
        << "the write never came once the lock was free";
    EXPECT_TRUE (answered) << "the reader was not shown the busy answer while the write ahead of it waited: shown \""
                           << reader.view.shown.status << "\"\n" << log.text();
    EXPECT_TRUE (writeStillWaits) << "written without the lock";
    EXPECT_EQ (writer.credentialKept(), write.signIn);

    // The editors close: what they answer then (a renewal still under way)
    // is delivered.
    reader.session.reset();
    writer.session.reset();
    reader.clock->runPosted();
    writer.clock->runPosted();
}

INSTANTIATE_TEST_SUITE_P (Table, AReadBehindAWriteThatWaitsForAnotherHost, testing::Combine (
    testing::Values (QueuedWrite { "ASignInsSave", true },
                     QueuedWrite { "ALogoutsRemoval", false }),
    testing::Values (ReadBehind { "TheRestoresRefresh", [] (Harness& h, PageRequests&) { h.storeGoogle (true); h.start(); },
                                  busyText },
                     ReadBehind { "ARenewal",
                                  [] (Harness& h, PageRequests& pages)
                                  {
                                      signedIn (h);
                                      pages.send (h.session->getUser());
                                      pages.refuseAll();
                                  },
                                  busyText },
                     ReadBehind { "ATornRecordsSecondRead",
                                  [] (Harness& h, PageRequests&)
                                  {
                                      h.storeGoogle (false);
                                      h.environment.credentialStore = std::make_shared<TornStore> (h.store, 1);
                                      h.open();
                                  },
                                  "" })),
    [] (const auto& info) { return std::string (std::get<0> (info.param).name) + "_" + std::get<1> (info.param).name; });
} // namespace
} // namespace credentiallockwaittests
