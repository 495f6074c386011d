/*
 * Each starting state is reached through the calls a user's actions make, and most build on an
 * earlier one: connecting starts from a stored valid credential, and gated and signedIn are the
 * backend's answers to connecting.
 */
#include "SessionHarness.h"

namespace sessiontest
{
//==============================================================================
// The states a row starts from, each reached the way a user reaches it.

void signedOut (Harness& h)
{
    h.start();
}

void signingIn (Harness& h)
{
    h.start();
    h.session->onSignInClicked (OAuthProvider::google);
}

void failureCountdown (Harness& h)
{
    signingIn (h);
    h.google->answer (failedWith ("Authentication timed out. Please try again."));
    // The provider's answer is deferred, so posted work must run before the failure countdown
    // begins.
    h.clock->runPosted();
}

void restoring (Harness& h)
{
    h.storeGoogle (true);
    // An expired credential makes start refresh, and an offline failure leaves the session waiting
    // to retry.
    h.google->refreshAnswers = { offlineFailure() };
    h.start();
}

void connecting (Harness& h)
{
    h.storeGoogle (false);
    h.start();
}

void gated (Harness& h)
{
    connecting (h);
    auto response = verifiedUser();
    response.verified = false;
    h.backend->succeed (response);
    h.clock->runPosted();
}

void signedIn (Harness& h)
{
    connecting (h);
    h.backend->succeed (verifiedUser());
}

void refreshHeldAtTheProvider (Harness& h, PageRequests& pages)
{
    signedIn (h);
    h.google->holdRefreshes = true;
    pages.send (h.session->getUser());
    pages.refuseAll();
    // Waits, running posted work, until one refresh is held at the provider; fails after ten
    // seconds instead of hanging.
    ASSERT_TRUE (h.clock->runPostedUntil ([&h] { return h.google->heldRefreshes.size() == 1; }));
}

} // namespace sessiontest
