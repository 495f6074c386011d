// A machine short of threads: a step over the stored credential that cannot
// start is answered "not run", and each caller acts on that answer instead
// of waiting for ever. Driven through the session's own wiring, its steps in
// the module's lanes under the cross-process lock, as an editor's are.

#include "OpeningRestore.h"
#include "RefreshFlights.h"
#include "SessionHarness.h"
#include "SessionTexts.h"

namespace stepswithoutthreadstests
{
namespace
{
using namespace sessiontest;

// Adds to LaneHarness a second SessionController over the same environment, managers, backend and
// view, so a test sees what the next editor of the process does with what an earlier one left in
// the store.
struct OpeningLaneHarness : LaneHarness
{
    /** Another editor of the process, opening as an editor does. */
    std::unique_ptr<SessionController> open()
    {
        // Built with SessionController::beginRestore (environment), the restore an opening editor
        // starts with, so the read under test is the opening's own; start() only sets it going,
        // and the caller pumps the clock.
        auto opened = std::make_unique<SessionController> (environment, SharedOAuthManagers { google, github, discord, microsoft },
                                                           backend, view, SessionController::beginRestore (environment));
        opened->start();
        return opened;
    }
};
} // namespace

TEST (WithoutThreads, AnOpeningEditorShowsTheSignInScreen)
{
    OpeningLaneHarness h;
    h.storeGoogle (false);

    // While none lives, no module thread can be started, so the opening's step over the stored
    // credential is answered "not run" instead of reading the record.
    const NoModuleThreads none;
    h.session = h.open();
    // The ASSERT fails instead of hanging if the opening never leaves its opening state.
    ASSERT_TRUE (h.clock->runPostedUntil ([&h] { return h.session->getState() != SessionState::opening; }));

    EXPECT_EQ (h.session->getState(), SessionState::signedOut);
    EXPECT_TRUE (h.view.shown.providerColumn);
    // A record that was never read must not reach the backend as a session token.
    EXPECT_TRUE (h.backend->waiting.empty()) << "a store nobody read was taken for a session";
}

TEST (WithoutThreads, ALogoutSaysTheSignInStaysAndTheNextEditorRemovesItAndDoesNotRestoreIt)
{
    OpeningLaneHarness h;
    signedIn (h);

    {
        // Scoped so only the logout lacks threads; the next editor opens with threads again, which
        // its retried removal needs.
        const NoModuleThreads none;
        h.session->performLogout();
        h.clock->runPosted();
    }
    EXPECT_EQ (h.session->getState(), SessionState::signedOut);
    EXPECT_EQ (h.view.shown.status, sessiontexts::signInNotRemovedText());
    EXPECT_TRUE (h.credentialKept());

    // The next chance: the next editor of the process opens.
    const auto next = h.open();
    // The record is still stored, yet the next editor must show the sign-in screen and then delete
    // the record.
    ASSERT_TRUE (h.clock->runPostedUntil ([&next] { return next->getState() != SessionState::opening; }));
    EXPECT_EQ (next->getState(), SessionState::signedOut) << "the signed-out user was restored";
    EXPECT_TRUE (h.clock->runPostedUntil ([&h] { return ! h.credentialKept(); })) << "the removal was not tried again";
}

TEST (WithoutThreads, ARenewalFailsForNowAndTheSessionEndsOnceItsAttemptsAreUsedUp)
{
    LaneHarness h;
    signedIn (h);
    const auto user = h.session->getUser();

    // Threads stay unavailable for the whole test, so none of the renewal's three attempts can
    // read the store.
    const NoModuleThreads none;
    PageRequests pages;
    pages.send (user);
    pages.refuseAll();
    h.clock->runPosted();
    // One failed attempt is not yet a failed page request.
    EXPECT_TRUE (pages.failures.empty()) << "the renewal gave up at its first attempt";
    EXPECT_EQ (h.session->getState(), SessionState::signedIn);

    h.clock->advance (100);
    h.clock->advance (200);

    // After the third attempt the refused request fails with its own 401, not with a store error.
    EXPECT_EQ (pages.failures, std::vector<int> { 401 });
    EXPECT_EQ (h.session->getState(), SessionState::signedOut) << "a session without a token stayed signed in";
    EXPECT_FALSE (user->isSignedIn());
    EXPECT_EQ (h.view.shown.status, juce::String ("Your sign-in could not be read from this computer. It is kept and tried again next time, or you can sign in now."));
    // A credential nobody could read is kept for a later try.
    EXPECT_TRUE (h.credentialKept()) << "a credential nobody could read was deleted";
    EXPECT_FALSE (h.processSession.isOf ("google", "user-7"));
}

TEST (WithoutThreads, ARefreshsAnswerWhoseSettlingCannotRunIsKeptForItsUser)
{
    LaneHarness h;
    PageRequests pages;
    refreshHeldAtTheProvider (h, pages);

    {
        // Only the provider's answer arrives without threads: the page is resent, but the step
        // that would settle the rotated tokens into the store cannot run.
        const NoModuleThreads none;
        h.google->answerHeldRefresh (rotatedTo ("renewed", "refresh-8"));
        ASSERT_TRUE (h.clock->runPostedUntil ([&pages] { return pages.sent.size() == 1; }));
    }

    EXPECT_EQ (pages.sent[0].token, "renewed") << "the provider's tokens were not used";
    EXPECT_EQ (h.store->records[OAuthProvider::google].refreshToken, "refresh-7") << "written without a step";
    // The rotated answer is kept in the process's refresh flights under its user, so "refresh-8"
    // is not lost while the store still holds "refresh-7".
    const auto kept = RefreshFlights::forProcess().unsavedFor (OAuthProvider::google);
    ASSERT_TRUE (kept.has_value()) << "the rotated tokens were lost";
    EXPECT_EQ (kept->userId, "user-7");
    EXPECT_EQ (kept->record.refreshToken, "refresh-8");
}
} // namespace stepswithoutthreadstests
