#pragma once

#include "AliveFlag.h"
#include "OAuthResult.h"
#include "RefreshFlights.h"
#include "SessionBackend.h"
#include "SessionEnvironment.h"
#include "SessionOpening.h"
#include "SessionRestore.h"
#include "SessionScreen.h"
#include "SessionState.h"
#include "SessionView.h"
#include "SharedOAuthManagers.h"
#include "SignInDisplay.h"
#include "SignedInUser.h"
#include "SignedInUsers.h"

#include <functional>
#include <memory>
#include <string>

class CredentialRenewal;
class OpeningRestore;
class SessionGates;
class SessionFootprint;
class StoredCredential;
class UserInitialisation;

/** The sign-in and the session of one editor, as one state (SessionState)
    and its transitions: the provider buttons and a sign-in's result, the
    countdown back to the buttons, the restore's token refresh with its
    retries, the session start at the backend with its gates, the pages, and
    logout and account deletion.

    Each session start makes one backend::SignedInUser, the only holder of
    the session's access token in the editor: the pages, the gates and the
    user's initialisation hold that object. Its token is renewed through the
    CredentialRenewal this controller installs on it, which keeps the rules
    of the shared credential store; a credential that is no longer the
    user's ends the session, and so does one that cannot be renewed at any
    attempt (its stored credential kept). Logout, the account deletion and a
    refresh the provider refuses for good end the user first: nothing queued
    for them acts afterwards, and nothing of theirs reaches the next user.
    What a session writes on the machine beside its screen (the process
    session, and at a sign-out the drag cache, the stored sign-in and
    login_state.txt) is SessionFootprint'; a sign-in that could not be removed is
    said on the sign-in screen, and removed later.

    The opening, from the restore as the editor opens (OpeningRestore) to
    the session start, after the restore's refresh (RestoreRefresh) when the
    token has expired, is SessionOpening's; it reads this state and makes
    its transitions through this controller.

    While it has a user (restored, or from the session start until the
    user leaves) the user is among the process's SignedInUsers: what other
    editors clear on this machine spares them, and a deletion of their
    account in another editor ends this session.

    It owns no window and no timer. It shows through its SessionView, reads
    time and defers work through the environment's clock, asks through its
    dialog service, and talks to the providers, the credential store and the
    backend through their interfaces; the editor's one-second timer calls
    timerCallback. So every transition runs in a test without a window.

    Message thread only. Work it started (provider callbacks, posted
    messages, delays, backend answers, boxes) does nothing once it is gone. */
class SessionController
{
public:
    /** restore was started earlier in the editor's constructor (beginRestore);
        the providers are all set. Shows nothing yet. Until the restore has
        answered the session is opening. */
    SessionController (SessionEnvironment environment, SharedOAuthManagers providers,
                       std::shared_ptr<SessionBackend> backend, SessionView& view,
                       std::unique_ptr<OpeningRestore> restore);

    /** With the restore's answer already there (restoreSession). */
    SessionController (SessionEnvironment environment, SharedOAuthManagers providers,
                       std::shared_ptr<SessionBackend> backend, SessionView& view,
                       const auth::RestoredSession& restored);
    ~SessionController();

    /** The restore step as an editor opens: the process session at once, the
        stored credentials off the message thread (OpeningRestore). */
    static std::unique_ptr<OpeningRestore> beginRestore (const SessionEnvironment& environment);

    /** The restore step in one call on this thread, with its log lines. */
    static auth::RestoredSession restoreSession (const SessionEnvironment& environment);

    /** Shows the first display once the restore has answered (at once when
        it has). Signed out: the buttons, with the timer running. Restored:
        nothing, and one posted message that refreshes the token or starts
        the session. While the restore reads the store: nothing. */
    void start();

    //==============================================================================
    // The sign-in screen

    /** A provider button: that provider's interactive sign-in. */
    void onSignInClicked (OAuthProvider provider);

    /** "Try again": back to the idle buttons at once. */
    void resetLoginUi();

    /** One tick of the editor's one-second timer: the connecting and failure
        countdowns, the tips, and the idle reset of the buttons. */
    void timerCallback();

    /** Tests only: the wait before the second restore attempt (2000 ms);
        the third waits twice as long. Set before the first message runs. */
    void setRefreshRetryDelayForTesting (int firstDelayMs);

    //==============================================================================
    // The session

    /** A new access token for a page whose request was refused: the user's
        renewal (SignedInUser::renewAfterRefusal), shared with every other
        request refused meanwhile. callback gets the new token, or "" when
        there is none or nobody is signed in. */
    void refreshTokenForFileView (std::function<void (const std::string&)> callback);

    void performLogout();
    void performAccountDeletionCleanup();

    //==============================================================================
    SessionState getState() const noexcept { return state; }

    /** A session is under way: restored, connecting, gated or signed in. The
        layout gives the editor to the tabs then. */
    bool isLoggedIn() const noexcept { return isUnderWay (state); }

    /** The session's part of the drop gate: signed in, the pages show the
        current user. Before that the Files page may still hold nobody, or the
        user of the session before. The editor's Files page asks it, with
        getUser, through its dragdrop::DropGate. */
    bool takesDrops() const noexcept { return state == SessionState::signedIn; }

    /** The session's user: null before the first session start and after a
        logout; ended once the session that made it is over. */
    const backend::UserRef& getUser() const noexcept { return user; }
    const SignInDisplay& getDisplay() const noexcept { return display; }

private:
    // Sign-in
    void handleOAuthResult (const OAuthResult& result, OAuthProvider provider);

    // Restore
    SessionOpening::Hooks openingHooks();
    void adoptRestored (backend::UserRef userWithToken, const RestoredStart& restored);
    void attemptTokenRefresh();
    void giveUpTokenRefresh (const juce::String& text);

    // Session start
    void onSessionReady (backend::UserRef newUser, std::int64_t tokenExpiresAt, const std::string& refreshToken);
    void showConnectingState();
    void onBackendInitSuccess (const backend::InitializeResponse& response);
    void onBackendInitFailure (const backend::ErrorResponse& error);
    void switchToFileManagerView (const backend::InitializeResponse& response);

    // The session's end: a sign-out; an account deletion, after which
    // nothing of the user is written back; or one whose local data is
    // already gone, the drag-cache copies with it (removed here, or by the
    // deletion in another editor).
    enum class SessionEnd { signOut, accountDeleted, accountDataRemoved };

    void endUser();
    void stopUsersWork (bool accountDeleted);
    void leaveUser();
    void endSession (SessionEnd end);
    void endForFailedRenewal (const RefreshLanding& last);
    void endForDeletedAccount();
    void joinSignedInUsers (ProviderUser signedInUser);

    // State and display
    void enter (SessionState next);
    void showSignedOut (juce::String errorText = {});
    void refreshDisplay();

    //==============================================================================
    SessionEnvironment environment;
    const std::shared_ptr<SessionClock> clock;
    const std::shared_ptr<SessionBackend> backend;
    SessionView& view;
    std::unique_ptr<StoredCredential> tokenStorage;
    std::unique_ptr<SessionFootprint> footprint;   // what the session writes on this machine

    // The text a removal at sign-out that failed leaves on the sign-in
    // screen, when its answer comes before the sign-out has shown it.
    bool endingSession = false;
    juce::String notRemovedText;
    std::unique_ptr<CredentialRenewal> renewal;
    std::unique_ptr<SessionGates> gates;

    SessionState state = SessionState::signedOut;
    SignInDisplay display;

    // The session's user: made by a sign-in or a restore (before the restore's
    // first message, or after its refresh), ended when the session ends.
    backend::UserRef user;

    // The refresh token of the user's stored sign-in as the session started
    // with it (the sign-in's, the restored record's or its refresh's; "":
    // none known), for the removal at the sign-out: a renewal of the sign-in
    // elsewhere keeps it, a newer sign-in brings another. Never logged.
    std::string userRefreshToken;
    std::string latestPluginVersion;

    // Data of the state: what the current state shows and counts.
    SessionScreen screen;

    // The opening: the restore, what it handed over and its refresh.
    std::unique_ptr<SessionOpening> opening;

    // The backend's initialisation of this session start; a new start drops
    // the answers of the one before.
    std::unique_ptr<UserInitialisation> initialisation;

    // The user's place among the process's signed-in users, while there is one.
    std::unique_ptr<SignedInUsers::Membership> membership;

    const AliveFlag aliveFlag = makeAliveFlag();

    JUCE_DECLARE_NON_COPYABLE (SessionController)
};
