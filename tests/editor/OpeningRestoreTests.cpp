// An editor that opens reads the credential store (another process's, the
// Credential Manager or the Secret Service) on a thread of the module: the
// host's message thread goes on while the store is slow to answer, the
// session stays opening until it has, and the read comes after the steps
// this process asked for before on that credential.

#include "LogReader.h"
#include "OpeningRestore.h"
#include "SessionHarness.h"

#include <chrono>
#include <thread>

namespace
{
using namespace sessiontest;
using namespace std::chrono_literals;

/** A harness whose session restores as an editor's does: the store read on
    the credential's thread of the module, through a gate. */
struct OpeningHarness : Harness
{
    OpeningHarness()
    {
        environment.credentialLocking = CredentialLocking::acrossProcesses();
        environment.credentialStore = gated;
    }

    void open()
    {
        session = std::make_unique<SessionController> (environment,
                                                       SharedOAuthManagers { google, github, discord, microsoft },
                                                       backend, view, SessionController::beginRestore (environment));
        session->start();
        clock->runPosted();
    }

    std::shared_ptr<GatedStore> gated = std::make_shared<GatedStore> (store);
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

    h.gated->open();
    ASSERT_TRUE (h.clock->runPostedUntil ([&h] { return h.gated->threadsOfReads().size() == 1; }));
    std::this_thread::sleep_for (100ms);
    h.clock->runPosted();

    EXPECT_EQ (log.count ("User has valid Keychain session"), 0);
    EXPECT_TRUE (h.backend->waiting.empty());
    EXPECT_FALSE (h.signedInUsers.anyone());
}

TEST (OpeningRestore, ReadsACredentialAfterTheStepsThisProcessAskedForOnItBefore)
{
    // A logout in another editor of the process: its removal is under way
    // on the credential's thread when the next editor opens.
    OpeningHarness h;
    h.storeGoogle (false);
    std::promise<void> removalMayRun;
    auto removalGate = removalMayRun.get_future().share();
    const auto store = h.store;
    h.environment.credentialLocking->run (OAuthProvider::google, nullptr,
                                          [removalGate, store] (const CredentialLocking::Held&)
                                          {
                                              removalGate.wait();
                                              store->deleteToken (OAuthProvider::google);
                                          },
                                          h.clock, [] {});
    h.gated->open();
    h.open();

    std::this_thread::sleep_for (200ms);
    h.clock->runPosted();
    EXPECT_EQ (h.session->getState(), SessionState::opening) << "the store was read before the removal ran";

    removalMayRun.set_value();
    ASSERT_TRUE (h.clock->runPostedUntil ([&h] { return h.session->getState() != SessionState::opening; }));
    EXPECT_EQ (h.session->getState(), SessionState::signedOut);
    EXPECT_TRUE (h.backend->waiting.empty()) << "the removed credential was restored";
}
