#include "SessionOpening.h"

#include "CredentialRenewal.h"
#include "OpeningRestore.h"
#include "RestoreRefresh.h"
#include "SessionTexts.h"

namespace
{
// How long an opening shows nothing but the theme toggle before it says that
// it restores the session: a store that answers at once shows no line.
constexpr int openingQuietMs = 250;
} // namespace

SessionOpening::SessionOpening (std::unique_ptr<OpeningRestore> restore, CredentialRenewal& r,
                                std::shared_ptr<SessionClock> k, Hooks h)
    : renewal (r),
      clock (std::move (k)),
      hooks (std::move (h)),
      openingRestore (std::move (restore))
{
}

SessionOpening::~SessionOpening()
{
    JUCE_ASSERT_MESSAGE_THREAD
    aliveFlag->store (false);

    // Their callbacks reach into this.
    openingRestore.reset();
    restoreRefresh.reset();
}

void SessionOpening::takeAnswerThere()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (const auto& answer = openingRestore->getAnswer())
    {
        adopt (*answer);
        openingRestore.reset();
    }
}

void SessionOpening::start()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (openingRestore == nullptr)
    {
        showFirstDisplay();
        return;
    }

    // Nothing shows while the store answers at once; a slow one gets a line.
    show();
    delayedCalls.after (openingQuietMs, [this]
    {
        if (hooks.state() != SessionState::opening)
            return;
        shown.slowly = true;
        show();
    });

    openingRestore->whenAnswered ([this] (const auth::RestoredSession& restored)
    {
        if (hooks.state() != SessionState::opening)
            return;

        adopt (restored);
        showFirstDisplay();
    });
}

void SessionOpening::adopt (const auth::RestoredSession& restored)
{
    restoredStart = RestoredStart (restored);

    // The user of a restored session with a token it can use now: the one
    // the controller holds from here, and the one its session starts with.
    userWithToken = restoredStart.userWithToken();
    hooks.onRestored (userWithToken, restoredStart);
}

void SessionOpening::showFirstDisplay()
{
    show();

    if (hooks.state() == SessionState::restoring)
        postFirstMessage();
    else
        hooks.onSignedOutShown();
}

void SessionOpening::postFirstMessage()
{
    // The session never starts inside the editor's constructor, only once the
    // host has the editor. The choice is made now.
    const auto refreshFirst = restoredStart.refreshesFirst();

    clock->post (ifAlive (aliveFlag, [this, refreshFirst]
    {
        if (hooks.state() != SessionState::restoring || shown.step != SessionScreen::RestoreStep::firstMessage)
            return;

        if (refreshFirst)
            hooks.onRefreshFirst();
        else
            hooks.onReady (userWithToken, restoredStart.tokenExpiresAt(), restoredStart.refreshToken());
    }));
}

//==============================================================================
void SessionOpening::attemptTokenRefresh()
{
    JUCE_ASSERT_MESSAGE_THREAD

    RestoreRefresh::Hooks refreshHooks;
    refreshHooks.onAttempt = [this]
    {
        shown.step = SessionScreen::RestoreStep::refreshing;
        shown.retrying = restoreRefresh != nullptr && restoreRefresh->getRefreshRetryCount() > 0;
        show();
    };
    refreshHooks.onWaiting = [this] { shown.step = SessionScreen::RestoreStep::waitingToRetry; show(); };
    refreshHooks.onRefreshed = [this] (const OAuthResult& tokens)
    {
        clock->post (ifAlive (aliveFlag, [this] { restoreRefresh.reset(); }));
        hooks.onReady (restoredStart.userRenewedBy (tokens), restoredStart.expiryOf (tokens, clock->nowMs() / 1000),
                       tokens.refreshToken);
    };
    refreshHooks.onGaveUp = [this] (const RefreshLanding& last) { giveUp (last); };

    restoreRefresh = std::make_unique<RestoreRefresh> (renewal, clock, restoredStart.owner(), refreshRetryDelayMs, std::move (refreshHooks));
    restoreRefresh->attemptTokenRefresh();
}

void SessionOpening::giveUp (const RefreshLanding& last)
{
    clock->post (ifAlive (aliveFlag, [this] { restoreRefresh.reset(); }));

    // A refused credential and one that is no longer this user's leave the
    // screen without a text: there is nothing to retry.
    const bool mayPass = last.outcome == RefreshLanding::Outcome::failedForNow || last.outcome == RefreshLanding::Outcome::notSettled;
    hooks.onGaveUp (mayPass ? sessiontexts::restoreFailedText (last) : juce::String());
}

void SessionOpening::dropRefresh()
{
    restoreRefresh.reset();
}

void SessionOpening::show()
{
    hooks.show (shown);
}
