// An editor that opens reads the credential store (another process's, the
// Credential Manager or the Secret Service) off the message thread: the four
// records at once, never behind a step that waits for a lock, within a bound,
// never restoring a user this process is signing out, a record torn by
// another process's save read again under the lock, and an answer taken only
// while the process session is as it was.

#include "CrossProcessLock.h"
#include "LocalAccountData.h"
#include "LogReader.h"
#include "ModuleThreads.h"
#include "OpeningRestore.h"
#include "SessionHarness.h"
#include "SessionTexts.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace openingrestoretests
{
namespace
{
using namespace sessiontest;
using namespace std::chrono_literals;

/** A harness whose session restores as an editor's does: the store read on
    the credential's thread of the module, through a gate. A case ends what
    it started: as the harness goes, a read still at the gate answers, and
    the answers the store's steps posted are delivered while the session and
    the process's registries they were asked for are still there. */
struct OpeningHarness : Harness
{
    explicit OpeningHarness (std::set<OAuthProvider> gatedOnly = {})
        : gated (std::make_shared<GatedStore> (store, std::move (gatedOnly)))
    {
        environment.credentialLocking = CredentialLocking::acrossProcesses();
        environment.credentialStore = gated;
    }

    ~OpeningHarness()
    {
        EXPECT_TRUE (answerEverything()) << "a step over the store still ran 10 s after the case ended";
    }

    /** Opens the gate, then delivers the answer of every step over the store
        started so far (and of those that delivering them starts), each once
        its thread has ended; false when one still runs after 10 s. */
    bool answerEverything()
    {
        gated->open();
        auto& threads = backend::ModuleThreads::getInstance();
        const auto ended = [&threads] { return threads.getRunningCount() == 0; };
        for (;;)
        {
            if (! clock->runPostedUntil (ended))
                return false;
            // What the last of them posted as it ended.
            clock->runPosted();
            if (ended())
                return true;
        }
    }

    std::shared_ptr<GatedStore> gated;
};
} // namespace

TEST (OpeningRestore, TheStoreIsReadOffTheMessageThreadWhileTheSessionShowsNothing)
{
    OpeningHarness h;
    h.storeGoogle (false);

    const auto startedAt = std::chrono::steady_clock::now();
    h.open();
    EXPECT_LT (std::chrono::steady_clock::now() - startedAt, 500ms) << "the editor's start waited for the store";

    EXPECT_EQ (h.session->getState(), SessionState::opening);
    EXPECT_FALSE (h.view.shown.providerColumn);
    EXPECT_TRUE (h.view.shown.status.isEmpty());
    EXPECT_FALSE (h.view.ticking);
    EXPECT_FALSE (h.signedInUsers.anyone()) << "nobody is signed in before the store has answered";

    h.gated->open();
    ASSERT_TRUE (h.clock->runPostedUntil ([&h] { return h.backend->waiting.size() == 1; }));
    EXPECT_EQ (h.session->getState(), SessionState::connecting);
    EXPECT_EQ (h.backend->waiting.front().token, "stored-token");
    EXPECT_TRUE (h.signedInUsers.anyone());

    const auto threads = h.gated->threadsOfReads();
    ASSERT_FALSE (threads.empty());
    for (const auto& thread : threads)
        EXPECT_NE (thread, std::this_thread::get_id()) << "the store was read on the message thread";
}

TEST (OpeningRestore, NothingStoredShowsTheButtonsOnceTheStoreHasAnswered)
{
    OpeningHarness h;
    h.open();
    EXPECT_EQ (h.session->getState(), SessionState::opening);

    h.gated->open();
    ASSERT_TRUE (h.clock->runPostedUntil ([&h] { return h.session->getState() != SessionState::opening; }));
    EXPECT_EQ (h.session->getState(), SessionState::signedOut);
    EXPECT_TRUE (h.view.shown.providerColumn);
    EXPECT_TRUE (h.view.ticking);
    EXPECT_EQ (h.gated->threadsOfReads().size(), 4u) << "Google, GitHub, Discord and Microsoft, each read once";
}

TEST (OpeningRestore, AnAnswerAfterTheSessionWentDoesNothing)
{
    testsupport::LogReader log;
    OpeningHarness h;
    h.storeGoogle (false);
    h.open();
    h.session.reset();

    ASSERT_TRUE (h.answerEverything());
    EXPECT_EQ (h.gated->threadsOfReads().size(), 4u);

    EXPECT_EQ (log.count ("User has valid Keychain session"), 0);
    EXPECT_TRUE (h.backend->waiting.empty());
    EXPECT_FALSE (h.signedInUsers.anyone());
}

TEST (OpeningRestore, ReadsTheFourRecordsAtOnce)
{
    OpeningHarness h;
    h.open();

    // Each read waits at the gate (up to 2 s): read one after another, only
    // the first would have begun by now.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (1500);
    while (h.gated->threadsOfReads().size() < 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    EXPECT_EQ (h.gated->threadsOfReads().size(), 4u) << "the records were read one after another";
    h.gated->open();
    ASSERT_TRUE (h.clock->runPostedUntil ([&h] { return h.opened(); }));
}

TEST (OpeningRestore, NeverWaitsBehindAStepThatWaitsForTheCredentialsLock)
{
    // Another host process holds the lock; a step of this process (another
    // editor's sign-in save) waits for it in the credential's lane.
    OpeningHarness h;
    h.storeGoogle (false);
    h.gated->open();
    auto elsewhere = platform::CrossProcessLock::acquire (CredentialLocking::lockName (OAuthProvider::google), std::chrono::seconds (1));
    ASSERT_NE (elsewhere, nullptr);
    h.environment.credentialLocking->run (OAuthProvider::google, nullptr, CredentialLocking::Kind::save,
                                          [] (const CredentialLocking::Turn&) {}, h.clock, [] {});

    h.open();
    ASSERT_TRUE (h.clock->runPostedUntil ([&h] { return h.opened(); })) << "the opening waited for the lock";
    EXPECT_EQ (h.session->getState(), SessionState::connecting);
    elsewhere.reset();
}

TEST (OpeningRestore, ASlowStoreShowsRestoringSessionAndOneThatDoesNotAnswerInTimeLeavesTheSignInScreen)
{
    OpeningHarness h;
    h.storeGoogle (false);
    h.open();
    EXPECT_TRUE (h.view.shown.status.isEmpty()) << "a line before the store had a moment to answer";

    h.clock->advance (250);
    EXPECT_EQ (h.session->getState(), SessionState::opening);
    EXPECT_EQ (h.view.shown.status, juce::String ("Restoring session..."));

    h.clock->advance (OpeningRestore::boundMs());
    EXPECT_EQ (h.session->getState(), SessionState::signedOut) << "the opening waited past its bound";
    EXPECT_TRUE (h.view.shown.providerColumn);

    // The store answers after all: too late.
    ASSERT_TRUE (h.answerEverything());
    EXPECT_EQ (h.gated->threadsOfReads().size(), 4u);
    EXPECT_EQ (h.session->getState(), SessionState::signedOut) << "a late answer was taken";
    EXPECT_TRUE (h.backend->waiting.empty());
}

TEST (OpeningRestore, AnOpeningDuringALogoutsRemovalDoesNotRestoreTheUserWhoSignedOut)
{
    // Another editor of the process signs out while another host process
    // holds the lock: the removal waits for it.
    OpeningHarness h;
    h.gated->open();
    h.storeGoogle (false);
    Harness other;
    other.environment = h.environment;
    other.environment.credentialStore = h.store;
    other.clock = h.clock;
    signedIn (other);
    auto elsewhere = platform::CrossProcessLock::acquire (CredentialLocking::lockName (OAuthProvider::google), std::chrono::seconds (1));
    ASSERT_NE (elsewhere, nullptr);
    other.session->performLogout();

    h.open();
    ASSERT_TRUE (h.clock->runPostedUntil ([&h] { return h.opened(); }));
    EXPECT_EQ (h.session->getState(), SessionState::signedOut) << "the user who signed out was restored";
    EXPECT_TRUE (h.backend->waiting.empty());
    EXPECT_TRUE (h.credentialKept()) << "the removal did not wait for the lock";

    elsewhere.reset();
    EXPECT_TRUE (h.clock->runPostedUntil ([&h] { return ! h.credentialKept(); }));
    EXPECT_TRUE (h.answerEverything()) << "the sign-out's removal did not answer while its editor was there";
}

TEST (OpeningRestore, AnAnswerAfterAnotherEditorSignedInTakesThatSessionNotTheStoredOne)
{
    OpeningHarness h;
    h.storeGoogle (false);
    h.open();

    // Meanwhile another editor of the process started a session.
    h.processSession = { "google", "process-token", "user-9", "nine@example.com", true, 0 };

    h.gated->open();
    ASSERT_TRUE (h.clock->runPostedUntil ([&h] { return h.backend->waiting.size() == 1; }));
    EXPECT_EQ (h.backend->waiting.front().token, "process-token") << "the stored record overwrote the session of the process";
    EXPECT_EQ (h.processSession.userId, "user-9");
}

//==============================================================================
namespace
{
struct DeletionCase
{
    const char* name;
    const char* deletedAddress;     // the account deleted in another window
    bool restored;                  // the opening editor restores its user
    bool everythingRemoved;         // the deletion removed the shared files
};

void PrintTo (const DeletionCase& c, std::ostream* os) { *os << c.name; }

class AnAccountDeletionWhileAnEditorOpens : public testing::TestWithParam<DeletionCase> {};
} // namespace

TEST_P (AnAccountDeletionWhileAnEditorOpens, CountsTheOpeningEditorAsTheUserItHasRead)
{
    const auto& c = GetParam();

    // Discord's record is read; Google's read still waits.
    OpeningHarness h ({ OAuthProvider::google });
    auto discordUser = signedInAs ("discord-token");
    h.store->saveToken (discordUser, OAuthProvider::discord);
    h.open();
    ASSERT_TRUE (h.clock->runPostedUntil ([&h] { return h.signedInUsers.anyone(); }))
        << "the opening editor did not count as the user it read";

    const backend::SignedInUser deleted ("discord", "someone", c.deletedAddress, "token");
    EXPECT_EQ (removeLocalAccountData (h.environment, deleted, true), c.everythingRemoved);

    h.gated->open();
    ASSERT_TRUE (h.clock->runPostedUntil ([&h] { return h.opened(); }));
    EXPECT_EQ (h.session->getState() == SessionState::connecting, c.restored);
    EXPECT_EQ (h.backend->waiting.size(), c.restored ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P (Table, AnAccountDeletionWhileAnEditorOpens, testing::Values (
    DeletionCase { "OfItsUser", "seven@example.com", false, true },
    DeletionCase { "OfAnotherUser", "other@example.com", true, false }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
namespace
{
struct TornCase
{
    const char* name;
    int tornReads;
    SessionState endsIn;
};

void PrintTo (const TornCase& c, std::ostream* os) { *os << c.name; }

class ATornRecord : public testing::TestWithParam<TornCase> {};
} // namespace

TEST_P (ATornRecord, IsReadAgainUnderTheLockBeforeTheOpeningDecides)
{
    const auto& c = GetParam();
    OpeningHarness h;
    h.storeGoogle (false);
    h.environment.credentialStore = std::make_shared<TornStore> (h.store, c.tornReads);

    h.open();
    ASSERT_TRUE (h.clock->runPostedUntil ([&h] { return h.opened(); }));
    EXPECT_EQ (h.session->getState(), c.endsIn);
}

INSTANTIATE_TEST_SUITE_P (Table, ATornRecord, testing::Values (
    TornCase { "OnceIsRestored", 1, SessionState::connecting },
    TornCase { "AgainCountsAsNone", 2, SessionState::signedOut }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace openingrestoretests
