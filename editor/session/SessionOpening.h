#pragma once

#include "AliveFlag.h"
#include "DelayedCalls.h"
#include "RestoredStart.h"
#include "SessionClock.h"
#include "SessionScreen.h"
#include "SessionState.h"
#include "SignedInUser.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CredentialRenewal;
class OpeningRestore;
class RestoreRefresh;
struct RefreshLanding;

/** An editor's session from its opening to its start or the sign-in screen:
    it waits for the restore (OpeningRestore), with a line once the store is
    slow, hands the controller what was restored (RestoredStart), and after
    the first display sends the first message, which starts the restored
    session or first renews its expired token (RestoreRefresh) and gives up
    to the sign-in screen when that fails.

    The session's one state stays the controller's: each step reads it
    (Hooks::state) and does nothing once the session has moved on, and each
    transition is one of the controller's hooks. What it keeps is its own:
    the restore until it answers, what the restore handed over, the refresh
    while it runs, and what the opening shows.

    Message thread only. Nothing runs once this is gone. */
class SessionOpening
{
public:
    struct Hooks
    {
        std::function<SessionState()> state;

        /** The restore answered (once): a session was restored or not, and
            its user if its token is usable now (null when the token is
            renewed first or nothing was restored). */
        std::function<void (backend::UserRef userWithToken, const RestoredStart& restored)> onRestored;

        std::function<void (const SessionScreen::Opening& shown)> show;
        std::function<void()> onSignedOutShown;         // the first display is the sign-in screen

        /** The first message: the restored token has expired. */
        std::function<void()> onRefreshFirst;

        /** The restored session starts: its user, when the token runs out,
            and the refresh token its record held when last read ("": none
            known). */
        std::function<void (backend::UserRef user, std::int64_t tokenExpiresAt, const std::string& refreshToken)> onReady;

        /** The refresh gave up; the text the sign-in screen shows, if any. */
        std::function<void (const juce::String& text)> onGaveUp;
    };

    SessionOpening (std::unique_ptr<OpeningRestore> restore, CredentialRenewal& renewal,
                    std::shared_ptr<SessionClock> clock, Hooks hooks);
    ~SessionOpening();

    /** An answer the restore had already: taken now (onRestored), as the
        editor is built. */
    void takeAnswerThere();

    /** The first display once the restore has answered (at once when it
        has), then the first message; until then the opening's, and a
        later answer when it comes. */
    void start();

    /** One attempt of the restored token's refresh, with its retries. */
    void attemptTokenRefresh();

    /** A refresh under way stops: its answer no longer counts. */
    void dropRefresh();

    void setRefreshRetryDelayMs (int firstDelayMs) noexcept { refreshRetryDelayMs = firstDelayMs; }

private:
    void adopt (const auth::RestoredSession& restored);
    void showFirstDisplay();
    void postFirstMessage();
    void show();
    void giveUp (const RefreshLanding& last);

    CredentialRenewal& renewal;
    const std::shared_ptr<SessionClock> clock;
    const Hooks hooks;

    // The restore as the editor opens, until it has answered; then what it
    // handed over, and the refresh that runs from the first message when the
    // restored token has expired.
    std::unique_ptr<OpeningRestore> openingRestore;
    RestoredStart restoredStart;
    backend::UserRef userWithToken;
    SessionScreen::Opening shown;
    int refreshRetryDelayMs = 2000;
    std::unique_ptr<RestoreRefresh> restoreRefresh;

    DelayedCalls delayedCalls { clock };
    const AliveFlag aliveFlag = makeAliveFlag();

    JUCE_DECLARE_NON_COPYABLE (SessionOpening)
};
