#include "SessionController.h"

#include "CredentialRenewal.h"
#include "LocalAccountData.h"
#include "Logger.h"
#include "OpeningRestore.h"
#include "ProviderResults.h"
#include "SessionGates.h"
#include "SessionOpening.h"
#include "SessionTexts.h"
#include "SignInRules.h"
#include "SignOutRemovals.h"
#include "SessionFootprint.h"
#include "StoredCredential.h"
#include "UserInitialisation.h"

//==============================================================================
SessionController::SessionController (SessionEnvironment env, SharedOAuthManagers providers,
                                      std::shared_ptr<SessionBackend> backendPort, SessionView& sessionView,
                                      const auth::RestoredSession& restored)
    : SessionController (std::move (env), std::move (providers), std::move (backendPort), sessionView,
                         OpeningRestore::answered (restored))
{
}

SessionController::SessionController (SessionEnvironment env, SharedOAuthManagers providers,
                                      std::shared_ptr<SessionBackend> backendPort, SessionView& sessionView,
                                      std::unique_ptr<OpeningRestore> restore)
    : environment (std::move (env)),
      clock (environment.sessionClock()),
      backend (std::move (backendPort)),
      view (sessionView),
      tokenStorage (std::make_unique<StoredCredential> (environment.credentialStore, std::move (providers), environment.locking())),
      footprint (std::make_unique<SessionFootprint> (environment, clock)),
      gates (std::make_unique<SessionGates> (environment.dialogs, backend, clock))
{
    JUCE_ASSERT_MESSAGE_THREAD

    CredentialRenewal::Hooks renewalHooks;
    renewalHooks.onCredentialLost = [this] (const backend::UserRef& lost)
    {
        if (user != nullptr && user == lost && isLoggedIn())
            endSession (SessionEnd::signOut);
    };
    renewalHooks.onRenewalFailed = [this] (const backend::UserRef& failed, const RefreshLanding& last)
    {
        if (user != nullptr && user == failed && isLoggedIn())
            endForFailedRenewal (last);
    };
    renewal = std::make_unique<CredentialRenewal> (*tokenStorage, environment.processSession(), clock, std::move (renewalHooks));

    // An answer already there is taken now, as the editor is built; a later
    // one when it comes.
    state = SessionState::opening;
    display = screen.displayFor (state);
    opening = std::make_unique<SessionOpening> (std::move (restore), *renewal, clock, openingHooks());
    opening->takeAnswerThere();
}

SessionController::~SessionController()
{
    JUCE_ASSERT_MESSAGE_THREAD
    aliveFlag->store (false);
    membership.reset();

    // The steps under way go first: their callbacks reach into this.
    // A renewal under way answers the requests waiting for it with no token.
    initialisation.reset();
    opening.reset();
    gates.reset();
    renewal.reset();
}

std::unique_ptr<OpeningRestore> SessionController::beginRestore (const SessionEnvironment& env)
{
    return std::make_unique<OpeningRestore> (env);
}

auth::RestoredSession SessionController::restoreSession (const SessionEnvironment& env)
{
    return OpeningRestore::restoreAtOnce (env);
}

void SessionController::setRefreshRetryDelayForTesting (int firstDelayMs)
{
    opening->setRefreshRetryDelayMs (firstDelayMs);
    renewal->setFirstRetryDelayMs (firstDelayMs);
}

//==============================================================================
void SessionController::start()
{
    JUCE_ASSERT_MESSAGE_THREAD
    opening->start();
}

SessionOpening::Hooks SessionController::openingHooks()
{
    SessionOpening::Hooks hooks;
    hooks.state = [this] { return state; };
    hooks.onRestored = [this] (backend::UserRef withToken, const RestoredStart& restored) { adoptRestored (std::move (withToken), restored); };
    hooks.show = [this] (const SessionScreen::Opening& shown) { screen.opening = shown; refreshDisplay(); };
    hooks.onSignedOutShown = [this] { view.setTicking (true); };
    hooks.onRefreshFirst = [this] { attemptTokenRefresh(); };
    hooks.onReady = [this] (backend::UserRef restoredUser, std::int64_t expiresAt, const std::string& refreshToken)
    {
        onSessionReady (std::move (restoredUser), expiresAt, refreshToken);
    };
    hooks.onGaveUp = [this] (const juce::String& text) { giveUpTokenRefresh (text); };
    return hooks;
}

void SessionController::adoptRestored (backend::UserRef userWithToken, const RestoredStart& restored)
{
    // Its session starts with the first message.
    user = std::move (userWithToken);
    userRefreshToken = restored.refreshToken();

    state = restored.isRestored() ? SessionState::restoring : SessionState::signedOut;
    display = screen.displayFor (state);

    // Signed in from now on for the other editors: the session starts, or
    // its refresh runs, with the first message.
    if (restored.isRestored())
        joinSignedInUsers (restored.user());
}

//==============================================================================
void SessionController::onSignInClicked (OAuthProvider provider)
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info (std::string ("Sign in with ") + signin::displayNameOf (provider) + " button clicked");

    // Only the sign-in screen has the buttons.
    if (isLoggedIn() || state == SessionState::opening)
        return;

    screen.errorText.clear();
    screen.signingInWith = provider;
    enter (SessionState::signingIn);

    const auto manager = tokenStorage->providerFor (provider);
    if (manager == nullptr)
        return;

    // The provider calls back on the message thread; the result is handled
    // on a later turn of the loop, never inside the provider's call.
    manager->authenticate (ifAlive (aliveFlag, [this, provider] (const OAuthResult& result)
    {
        clock->post (ifAlive (aliveFlag, [this, provider, result] { handleOAuthResult (result, provider); }));
    }));
}

void SessionController::handleOAuthResult (const OAuthResult& result, OAuthProvider provider)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& log = Logger::getInstance();
    const std::string displayName = signin::displayNameOf (provider);

    // A sign-in still waiting in the browser may finish after the buttons were
    // reset, but not into a session that started meanwhile.
    if (isLoggedIn())
    {
        log.info (displayName + " sign-in result ignored: a session is already under way");
        return;
    }

    // A sign-in that names no user could not tell its stored record from
    // another user's: it fails as the providers' own user checks do.
    if (result.success && result.userId.empty())
        return handleOAuthResult (auth::failedResult ("Missing user ID in response"), provider);

    if (! result.success)
    {
        log.error (displayName + " OAuth authentication failed: " + result.errorMessage);
        screen.startFailureCountdown (result.errorMessage);
        enter (SessionState::failureCountdown);
        view.setTicking (true);
        return;
    }

    std::int64_t tokenExpiresAt = 0;
    auto signedIn = tokenStorage->takeSignIn (result, provider, environment.signOutRemovals(), clock, tokenExpiresAt);
    onSessionReady (std::move (signedIn), tokenExpiresAt, result.refreshToken);
}

void SessionController::resetLoginUi()
{
    JUCE_ASSERT_MESSAGE_THREAD

    screen.clearFailureCountdown();
    if (state == SessionState::failureCountdown || state == SessionState::signingIn)
        enter (SessionState::signedOut);
}

void SessionController::timerCallback()
{
    JUCE_ASSERT_MESSAGE_THREAD

    switch (screen.tick (state))
    {
        case SessionScreen::Tick::refresh:       refreshDisplay(); return;
        case SessionScreen::Tick::backToButtons: resetLoginUi(); return;
        case SessionScreen::Tick::nothing:       return;
    }
}

//==============================================================================
void SessionController::attemptTokenRefresh()
{
    JUCE_ASSERT_MESSAGE_THREAD
    opening->attemptTokenRefresh();
}

void SessionController::giveUpTokenRefresh (const juce::String& text)
{
    membership.reset();
    showSignedOut (text);
    view.setTicking (true);
}

//==============================================================================
void SessionController::onSessionReady (backend::UserRef newUser, std::int64_t tokenExpiresAt, const std::string& refreshToken)
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info ("Switching to file manager view");

    // Nothing still queued for a user before (a session the backend refused
    // to start) reaches this one.
    if (user != nullptr && user != newUser)
        user->end();

    user = std::move (newUser);
    userRefreshToken = refreshToken;
    renewal->install (user);
    joinSignedInUsers (ProviderUser::of (*user));

    footprint->saveProcessSession (*user, tokenExpiresAt);
    showConnectingState();
    view.wireViewsAfterLogin (user);

    UserInitialisation::Hooks hooks;
    hooks.onAnswered = [this] (const backend::InitializeResponse& response) { onBackendInitSuccess (response); };
    hooks.onFailed = [this] (const backend::ErrorResponse& error) { onBackendInitFailure (error); };

    // A new start drops whatever the one before still waits for.
    initialisation = std::make_unique<UserInitialisation> (*backend, user, std::move (hooks));
    initialisation->initializeBackendUser();
}

void SessionController::showConnectingState()
{
    screen.startConnecting (footprint->recordSessionStart (clock->nowMs()));
    enter (SessionState::connecting);
    view.setTicking (true);
}

void SessionController::refreshTokenForFileView (std::function<void (const std::string&)> callback)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! backend::isSignedIn (user))
    {
        callback ({});
        return;
    }

    user->renewAfterRefusal (user->getAccessToken(), std::move (callback));
}

void SessionController::onBackendInitSuccess (const backend::InitializeResponse& response)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (state != SessionState::connecting)
        return;

    const auto gate = SessionGates::gateFor (response);
    if (gate != SessionGates::Gate::updateRequired)
        latestPluginVersion = response.latestPluginVersion;

    if (gate == SessionGates::Gate::none)
        return switchToFileManagerView (response);

    // Whatever the user does in the box, the session ends.
    enter (SessionState::gated);
    // The gates go with this controller, and nothing of theirs runs then.
    gates->hold (gate, response, user, [this] { return state == SessionState::gated; },
                 ifAlive (aliveFlag, [this]
                 {
                     if (state == SessionState::gated)
                         performLogout();
                 }));
}

void SessionController::switchToFileManagerView (const backend::InitializeResponse& response)
{
    JUCE_ASSERT_MESSAGE_THREAD

    footprint->recordTier (response.tier);
    enter (SessionState::signedIn);
    view.switchToFileManagerView (user, response, latestPluginVersion);
}

void SessionController::onBackendInitFailure (const backend::ErrorResponse& error)
{
    if (state != SessionState::connecting)
        return;

    // Refused even after the one renewal: the renewal failed only for now (a
    // refusal of the provider would have signed the user out), or the backend
    // refuses a token the provider has just given. Either way nothing was done
    // to the stored credential, whoever's it is by now; only the provider's
    // refusal ends it.
    if (error.statusCode == 401)
        Logger::getInstance().info ("Left the stored credential for provider: " + user->getProvider()
                                    + " as it is (the backend refused the session's token)");

    clock->post (ifAlive (aliveFlag, [this, error]
    {
        if (state != SessionState::connecting)
            return;

        // Signed out: the layout and dropped files follow the sign-in screen.
        // The text stays until the user acts; the timer keeps running. The
        // credential and the process session stay for the next attempt.
        endUser();
        view.hidePages();
        showSignedOut (sessiontexts::backendErrorText (error));
    }));
}

//==============================================================================
void SessionController::performLogout()
{
    endSession (SessionEnd::signOut);
}

void SessionController::performAccountDeletionCleanup()
{
    JUCE_ASSERT_MESSAGE_THREAD

    endUser();
    view.stopUserTransfers();

    // Shared files go only while the account's user is the one signed in
    // here and no other user is signed in in this process.
    const bool removedAll = user != nullptr && removeLocalAccountData (environment, *user, true);
    endSession (removedAll ? SessionEnd::accountDataRemoved : SessionEnd::accountDeleted);
}

void SessionController::endUser()
{
    membership.reset();
    if (user != nullptr)
        user->end();
}

void SessionController::stopUsersWork (bool accountDeleted)
{
    // Before anything else: nothing of this user may stay in the pages or
    // reach the next user's uploads, and nothing of theirs is written later.
    view.stopUserTransfers();
    view.forgetUserLocalState (accountDeleted);
}

void SessionController::leaveUser()
{
    user = nullptr;
    userRefreshToken.clear();
    initialisation.reset();
    screen.clearFailureCountdown();
    view.hidePages();
}

void SessionController::endSession (SessionEnd end)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& log = Logger::getInstance();
    log.info ("Logout triggered");

    // First: nothing queued for this user acts from here on, so nothing of
    // theirs reaches the pages of the next one.
    endUser();
    stopUsersWork (end != SessionEnd::signOut);

    // A failure to remove the stored sign-in reaches the sign-in screen when
    // it is known: perhaps before the screen shows.
    endingSession = true;
    footprint->signOut (user.get(), userRefreshToken, end == SessionEnd::accountDataRemoved, ifAlive (aliveFlag, [this]
    {
        if (endingSession)
            notRemovedText = sessiontexts::signInNotRemovedText();
        else if (state == SessionState::signedOut)
            showSignedOut (sessiontexts::signInNotRemovedText());
    }));

    leaveUser();
    endingSession = false;
    showSignedOut (std::exchange (notRemovedText, {}));

    log.info ("Logout complete - showing login screen");
    view.setTicking (true);
}

void SessionController::endForFailedRenewal (const RefreshLanding& last)
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info ("The session's token could not be renewed, showing login screen");
    endUser();

    // The stored credential stays for the next editor; the process session
    // holds a token that no longer works.
    footprint->forgetProcessSessionOf (*user);
    stopUsersWork (false);
    leaveUser();
    showSignedOut (sessiontexts::restoreFailedText (last));
    view.setTicking (true);
}

void SessionController::endForDeletedAccount()
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info ("Signing out: this account was deleted in another window");

    // A restore whose refresh has not brought the user yet has shown nothing
    // and started nothing but the refresh.
    opening->dropRefresh();
    if (user == nullptr)
    {
        membership.reset();
        showSignedOut();
        view.setTicking (true);
        return;
    }

    // The deletion removes what is left of the account, the drag-cache
    // copies included.
    endSession (SessionEnd::accountDataRemoved);
}

void SessionController::joinSignedInUsers (ProviderUser signedInUser)
{
    // Leave first: a new session start replaces the user.
    membership.reset();
    membership = environment.signedInUsers().join (std::move (signedInUser), [this] { endForDeletedAccount(); });
}

//==============================================================================
void SessionController::enter (SessionState next)
{
    state = next;
    refreshDisplay();
}

void SessionController::showSignedOut (juce::String text)
{
    screen.errorText = std::move (text);
    enter (SessionState::signedOut);
}

void SessionController::refreshDisplay()
{
    display = screen.displayFor (state);
    view.showSignInDisplay (display);
}
