#include "SessionController.h"

#include "CredentialRenewal.h"
#include "LocalAccountData.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "OpeningRestore.h"
#include "PluginVersion.h"
#include "RestoreRefresh.h"
#include "SessionFiles.h"
#include "SessionGates.h"
#include "SessionTexts.h"
#include "SignInRules.h"
#include "StoredCredential.h"
#include "TokenStorage.h"
#include "UserInitialisation.h"
#include "VersionCompare.h"

#include <optional>

namespace
{
constexpr const char* pluginVersion = QM_PLUGIN_VERSION;
constexpr int connectingSeconds = 20;
constexpr int returnToLoginSeconds = 5;

const char* displayNameOf (OAuthProvider provider)
{
    switch (provider)
    {
        case OAuthProvider::microsoft: return "Microsoft";
        case OAuthProvider::github:    return "GitHub";
        case OAuthProvider::discord:   return "Discord";
        case OAuthProvider::google:
        case OAuthProvider::apple:
        case OAuthProvider::facebook:  break;
    }
    return "Google";
}

std::string providerNameOf (OAuthProvider provider)
{
    return TokenStorage::providerToString (provider);
}

/** When the access token of a provider's answer runs out, as its stored
    record says. */
std::int64_t tokenExpiryOf (const OAuthResult& tokens, OAuthProvider provider, SessionClock& clock)
{
    return auth::storedTokenOf (tokens, provider, clock.nowMs() / 1000).expiresAt;
}
} // namespace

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
      clock (environment.clock != nullptr ? environment.clock : SessionClock::messageLoop()),
      backend (std::move (backendPort)),
      view (sessionView),
      tokenStorage (std::make_unique<StoredCredential> (environment.credentialStore, std::move (providers),
                                                        environment.credentialLocking != nullptr
                                                            ? environment.credentialLocking
                                                            : CredentialLocking::acrossProcesses())),
      gates (std::make_unique<SessionGates> (environment.dialogs, backend, clock))
{
    JUCE_ASSERT_MESSAGE_THREAD

    CredentialRenewal::Hooks renewalHooks;
    renewalHooks.onCredentialLost = [this] (const backend::UserRef& lost)
    {
        if (user != nullptr && user == lost && isLoggedIn())
            endSession (false);
    };
    renewal = std::make_unique<CredentialRenewal> (*tokenStorage, environment.processSession(), clock, std::move (renewalHooks));

    // An answer already there is taken now, as the editor is built; a later
    // one when it comes.
    openingRestore = std::move (restore);
    state = SessionState::opening;
    display = screen.displayFor (state);
    if (const auto& answer = openingRestore->getAnswer())
    {
        adoptRestored (*answer);
        openingRestore.reset();
    }
}

void SessionController::adoptRestored (const auth::RestoredSession& restored)
{
    pendingRefresh = restored.pendingRefresh;
    pendingRefreshProvider = restored.pendingRefreshProvider;
    pendingRefreshUserId = restored.userId;
    pendingRefreshEmail = restored.email;

    // The user of a restored session with a token it can use now; its
    // session starts with the first message.
    if (restored.restored && ! restored.pendingRefresh)
        user = std::make_shared<backend::SignedInUser> (restored.provider, restored.userId, restored.email,
                                                        restored.accessToken);
    restoredTokenExpiresAt = restored.expiresAt;

    state = restored.restored ? SessionState::restoring : SessionState::signedOut;
    display = screen.displayFor (state);

    // Signed in from now on for the other editors: the session starts, or
    // its refresh runs, with the first message.
    if (restored.restored)
        joinSignedInUsers ({ restored.provider, restored.userId, restored.email });
}

SessionController::~SessionController()
{
    JUCE_ASSERT_MESSAGE_THREAD
    aliveFlag->store (false);
    membership.reset();

    // The steps under way go first: their callbacks reach into this.
    // A renewal under way answers the requests waiting for it with no token.
    initialisation.reset();
    openingRestore.reset();
    restoreRefresh.reset();
    gates.reset();
    renewal.reset();
}

std::unique_ptr<OpeningRestore> SessionController::beginRestore (const SessionEnvironment& env)
{
    return std::make_unique<OpeningRestore> (env.processSession(), env.credentialStore,
                                             env.credentialLocking != nullptr ? env.credentialLocking
                                                                              : CredentialLocking::acrossProcesses(),
                                             env.clock != nullptr ? env.clock : SessionClock::messageLoop());
}

auth::RestoredSession SessionController::restoreSession (const SessionEnvironment& env)
{
    const auto sessionClock = env.clock;
    const auto locking = env.credentialLocking != nullptr ? env.credentialLocking : CredentialLocking::acrossProcesses();
    const auto restored = auth::restoreSession (env.processSession(), *env.credentialStore, [sessionClock]
    {
        return sessionClock != nullptr ? sessionClock->nowMs() / 1000 : auth::currentUnixSeconds();
    },
    [&locking] (OAuthProvider provider, const std::function<void()>& fn) { return locking->ifUnlocked (provider, fn); });

    auto& log = Logger::getInstance();
    if (restored.restored)
        log.info ("User has valid Keychain session, skipping login screen");
    else
        log.info ("Login expired or not found, showing login screen");

    return restored;
}

void SessionController::start()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (openingRestore == nullptr)
    {
        showFirstDisplay();
        return;
    }

    refreshDisplay();
    openingRestore->whenAnswered ([this] (const auth::RestoredSession& restored)
    {
        if (state != SessionState::opening)
            return;

        adoptRestored (restored);
        showFirstDisplay();
    });
}

void SessionController::showFirstDisplay()
{
    refreshDisplay();

    if (state == SessionState::restoring)
        postFirstMessage();
    else
        view.setTicking (true);
}

//==============================================================================
void SessionController::onSignInClicked (OAuthProvider provider)
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info (std::string ("Sign in with ") + displayNameOf (provider) + " button clicked");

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
    const std::string displayName = displayNameOf (provider);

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
    {
        OAuthResult failed;
        failed.errorMessage = "Missing user ID in response";
        handleOAuthResult (failed, provider);
        return;
    }

    if (result.success)
    {
        log.info (displayName + " OAuth authentication successful!");
        log.info ("User: " + result.email + " (ID: " + result.userId + ")");
        log.info ("Access token received, expires in " + std::to_string (result.expiresIn) + " seconds");

        tokenStorage->saveTokenToStore (result, provider, clock);
        onSessionReady (std::make_shared<backend::SignedInUser> (providerNameOf (provider), result.userId, result.email,
                                                                 result.accessToken),
                        tokenExpiryOf (result, provider, *clock));
        return;
    }

    log.error (displayName + " OAuth authentication failed: " + result.errorMessage);

    screen.errorText.clear();
    screen.returnToLoginMessage = signin::returnToLoginMessageFor (result.errorMessage);
    returnToLoginCountdown = returnToLoginSeconds;
    screen.returnToLoginShown = returnToLoginSeconds;
    enter (SessionState::failureCountdown);
    view.setTicking (true);
}

void SessionController::resetLoginUi()
{
    JUCE_ASSERT_MESSAGE_THREAD

    returnToLoginCountdown = 0;
    screen.returnToLoginMessage.clear();

    if (state == SessionState::failureCountdown || state == SessionState::signingIn)
        enter (SessionState::signedOut);
}

void SessionController::timerCallback()
{
    JUCE_ASSERT_MESSAGE_THREAD

    switch (state)
    {
        case SessionState::connecting:
            if (screen.connectingCountdown > 0)
            {
                --screen.connectingCountdown;
                if (screen.showsTips && screen.connectingCountdown % 4 == 0)
                    screen.tipIndex = (screen.tipIndex + 1) % sessiontexts::upsellTips().size();
            }
            refreshDisplay();
            return;

        case SessionState::failureCountdown:
            // The number shown stays for a whole tick: 5 from the failure, then
            // 5 again, 4, 3, 2 and 1; the tick after that returns to the buttons.
            if (returnToLoginCountdown > 0)
            {
                screen.returnToLoginShown = returnToLoginCountdown--;
                refreshDisplay();
                return;
            }
            resetLoginUi();
            return;

        case SessionState::signingIn:
            // The sign-in goes on in the browser; the buttons come back so that
            // another can start.
            resetLoginUi();
            return;

        case SessionState::opening:
        case SessionState::signedOut:
        case SessionState::restoring:
        case SessionState::gated:
        case SessionState::signedIn:
            return;
    }
}

//==============================================================================
void SessionController::postFirstMessage()
{
    // The session never starts inside the editor's constructor, only once the
    // host has the editor. The choice is made now.
    const auto refreshFirst = pendingRefresh;

    clock->post (ifAlive (aliveFlag, [this, refreshFirst]
    {
        if (state != SessionState::restoring || screen.restoreStep != SessionScreen::RestoreStep::firstMessage)
            return;

        if (refreshFirst)
            attemptTokenRefresh();
        else
            onSessionReady (user, restoredTokenExpiresAt);
    }));
}

void SessionController::attemptTokenRefresh()
{
    JUCE_ASSERT_MESSAGE_THREAD

    pendingRefresh = false;

    RestoreRefresh::Hooks hooks;
    hooks.onAttempt = [this]
    {
        screen.restoreStep = SessionScreen::RestoreStep::refreshing;
        screen.restoreRetrying = restoreRefresh != nullptr && restoreRefresh->getRefreshRetryCount() > 0;
        refreshDisplay();
    };
    hooks.onWaiting = [this] { screen.restoreStep = SessionScreen::RestoreStep::waitingToRetry; refreshDisplay(); };
    hooks.onRefreshed = [this] (const OAuthResult& tokens) { onTokenRefreshed (tokens); };
    hooks.onGaveUp = [this] (RefreshLanding::Outcome why, const std::string& error) { giveUpTokenRefresh (why, error); };

    restoreRefresh = std::make_unique<RestoreRefresh> (*renewal, clock,
                                                       CredentialOwner::of (pendingRefreshProvider, pendingRefreshUserId),
                                                       refreshRetryDelayMs, std::move (hooks));
    restoreRefresh->attemptTokenRefresh();
}

void SessionController::onTokenRefreshed (const OAuthResult& tokens)
{
    clock->post (ifAlive (aliveFlag, [this] { restoreRefresh.reset(); }));

    // The record's own user: the refresh renewed that user's record only. An
    // address the answer names is the newer one.
    onSessionReady (std::make_shared<backend::SignedInUser> (providerNameOf (pendingRefreshProvider), pendingRefreshUserId,
                                                             tokens.email.empty() ? pendingRefreshEmail : tokens.email,
                                                             tokens.accessToken),
                    tokenExpiryOf (tokens, pendingRefreshProvider, *clock));
}

void SessionController::giveUpTokenRefresh (RefreshLanding::Outcome why, const std::string& error)
{
    clock->post (ifAlive (aliveFlag, [this] { restoreRefresh.reset(); }));
    membership.reset();

    // A refused credential and one that is no longer this user's leave the
    // screen without a text: there is nothing to retry.
    showSignedOut (why == RefreshLanding::Outcome::failedForNow ? sessiontexts::restoreFailedText (error) : juce::String());
    view.setTicking (true);
}

//==============================================================================
void SessionController::onSessionReady (backend::UserRef newUser, std::int64_t tokenExpiresAt)
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info ("Switching to file manager view");

    // Nothing still queued for a user before (a session the backend refused
    // to start) reaches this one.
    if (user != nullptr && user != newUser)
        user->end();

    user = std::move (newUser);
    renewal->install (user);
    joinSignedInUsers (ProviderUser::of (*user));

    saveProcessSession (tokenExpiresAt);
    showConnectingState();
    view.wireViewsAfterLogin (user);

    UserInitialisation::Hooks hooks;
    hooks.onAnswered = [this] (const backend::InitializeResponse& response) { onBackendInitSuccess (response); };
    hooks.onFailed = [this] (const backend::ErrorResponse& error) { onBackendInitFailure (error); };

    // A new start drops whatever the one before still waits for.
    initialisation = std::make_unique<UserInitialisation> (*backend, user, std::move (hooks));
    initialisation->initializeBackendUser();
}

void SessionController::saveProcessSession (std::int64_t tokenExpiresAt)
{
    auto& session = environment.processSession();
    session.provider = user->getProvider();
    session.accessToken = user->getAccessToken();
    session.userId = user->getUserId();
    session.email = user->getEmail();
    session.valid = true;

    // When this token runs out, so that a later editor can judge it as it
    // would judge a stored record; a token that never runs out (GitHub's)
    // gives the session no expiry. Known from where the token came: the
    // store is not read here, on the message thread.
    session.expiresAt = auth::processSessionExpiry (providerIndexFromName (session.provider), tokenExpiresAt);

    Logger::getInstance().info ("Process session saved for: " + session.email);
}

void SessionController::showConnectingState()
{
    const auto now = clock->nowMs();
    const SessionFiles files (environment.appDataFolder);
    // Read by nothing: a failed write is only logged (by SessionFiles).
    environment.sessionFileWriting()->post ([files, now]
    {
        if (files.writeLoginState (now))
            Logger::getInstance().info ("Saved login state to: " + files.loginStateFile().getFullPathName().toStdString()
                                        + " (timestamp: " + std::to_string (now) + ")");
    });

    screen.connectingCountdown = connectingSeconds;
    screen.showsTips = SessionFiles::showsUpgradeTips (files.readCachedTier());
    screen.tipIndex = 0;
    screen.errorText.clear();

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

//==============================================================================
void SessionController::onBackendInitSuccess (const backend::InitializeResponse& response)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (state != SessionState::connecting)
        return;

    auto& log = Logger::getInstance();

    if (! response.minPluginVersion.empty() && version::isVersionBelow (pluginVersion, response.minPluginVersion))
    {
        log.warn (std::string ("Plugin version ") + pluginVersion + " is below minimum " + capForLog (response.minPluginVersion)
                  + " \xe2\x80\x94 blocking access");
        showUpdateRequiredDialog (response.minPluginVersion);
        return;
    }

    latestPluginVersion = response.latestPluginVersion;

    if (response.verified)
        switchToFileManagerView (response);
    else
        onEmailNotVerified (response);
}

void SessionController::showUpdateRequiredDialog (const std::string& minimumVersion)
{
    enter (SessionState::gated);

    gates->showUpdateRequiredDialog (minimumVersion, ifAlive (aliveFlag, [this]
    {
        if (state == SessionState::gated)
            performLogout();
    }));
}

void SessionController::onEmailNotVerified (const backend::InitializeResponse& response)
{
    enter (SessionState::gated);

    clock->post (ifAlive (aliveFlag, [this, sent = response.verificationSent, responseUserId = response.userId]
    {
        if (state == SessionState::gated)
            showEmailVerificationDialog (sent, responseUserId);
    }));
}

void SessionController::showEmailVerificationDialog (bool verificationSent, const std::string& responseUserId)
{
    // Whatever the user does in it, the session ends: they sign in again
    // once the address is verified.
    gates->showEmailVerificationDialog (user, verificationSent, responseUserId,
                                        ifAlive (aliveFlag, [this]
                                        {
                                            if (state == SessionState::gated)
                                                performLogout();
                                        }));
}

void SessionController::switchToFileManagerView (const backend::InitializeResponse& response)
{
    JUCE_ASSERT_MESSAGE_THREAD

    environment.sessionFileWriting()->post ([files = SessionFiles (environment.appDataFolder), tier = response.tier]
                                            { files.writeCachedTier (tier); });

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
        if (state == SessionState::connecting)
            showBackendError (error);
    }));
}

void SessionController::showBackendError (const backend::ErrorResponse& error)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Signed out: the layout and dropped files follow the sign-in screen. The
    // text stays until the user acts; the timer keeps running. The user's
    // session is over; the credential and the process session stay for the
    // next attempt.
    endUser();
    view.hidePages();
    showSignedOut (sessiontexts::backendErrorText (error));
}

//==============================================================================
void SessionController::performLogout()
{
    endSession (false);
}

void SessionController::performAccountDeletionCleanup()
{
    JUCE_ASSERT_MESSAGE_THREAD

    endUser();
    view.stopUserTransfers();

    // Shared files go only while the account's user is the one signed in
    // here and no other user is signed in in this process.
    const bool removedAll = user != nullptr && removeLocalAccountData (environment, *user, true);
    endSession (removedAll);
}

void SessionController::endUser()
{
    membership.reset();
    if (user != nullptr)
        user->end();
}

void SessionController::endForDeletedAccount()
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info ("Signing out: this account was deleted in another window");

    // A restore whose refresh has not brought the user yet has shown nothing
    // and started nothing but the refresh.
    restoreRefresh.reset();
    if (user == nullptr)
    {
        membership.reset();
        showSignedOut();
        view.setTicking (true);
        return;
    }

    // The deletion removes what is left of the account, the drag-cache
    // copies included.
    endSession (true);
}

void SessionController::joinSignedInUsers (ProviderUser signedInUser)
{
    // Leave first: a new session start replaces the user.
    membership.reset();
    membership = environment.signedInUsers().join (std::move (signedInUser), [this] { endForDeletedAccount(); });
}

void SessionController::endSession (bool accountDeleted)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& log = Logger::getInstance();
    log.info ("Logout triggered");

    // First: nothing queued for this user acts from here on, so nothing of
    // theirs reaches the pages of the next one.
    endUser();

    // The process session and the stored record may be another user's by
    // now (another editor or process signed in since): those stay.
    const auto owner = user != nullptr ? std::optional<CredentialOwner> (CredentialOwner::of (*user)) : std::nullopt;
    auto& processSession = environment.processSession();
    if (owner.has_value() && ! owner->owns (processSession) && processSession.valid)
    {
        log.info ("Process session kept: it is another user's");
    }
    else
    {
        processSession = {};
        log.info ("Process session cleared");
    }

    // Before anything else: nothing of this user may stay in the pages or
    // reach the next user's uploads, and nothing of theirs is written later.
    view.stopUserTransfers();
    view.forgetUserLocalState();

    // After an account deletion its drag-cache copies are gone already, and
    // a clear would write the empty manifest back into the folder just
    // deleted.
    if (! accountDeleted)
        clearDragCacheAtSignOut (environment, user.get());

    // Only the session's provider: other providers' records stay. The
    // removal runs under the credential's lock, off the message thread; a
    // failure reaches the sign-in screen when it is known.
    endingSession = true;
    if (owner.has_value() && ! user->getProvider().empty())
    {
        tokenStorage->forgetOwnLocked (*owner, clock, ifAlive (aliveFlag, [this, name = user->getProvider()] (StoredCredential::Forgetting forgetting)
        {
            auto& log = Logger::getInstance();
            switch (forgetting)
            {
                case StoredCredential::Forgetting::deleted:
                    log.info ("Cleared Keychain token for provider: " + name);
                    break;
                case StoredCredential::Forgetting::nothingStored:
                    log.info ("No Keychain token left to clear for provider: " + name);
                    break;
                case StoredCredential::Forgetting::anotherUsers:
                    log.info ("Kept Keychain token for provider: " + name + " (not this user's)");
                    break;
                case StoredCredential::Forgetting::failed:
                    // The next editor would sign in as this user: they must know.
                    log.error ("Could not remove the Keychain token for provider: " + name + "; the sign-in stays on this computer");
                    if (endingSession)
                        notRemovedText = sessiontexts::signInNotRemovedText();
                    else if (state == SessionState::signedOut)
                        showSignedOut (sessiontexts::signInNotRemovedText());
                    break;
            }
        }));
    }

    user = nullptr;
    initialisation.reset();
    returnToLoginCountdown = 0;
    screen.returnToLoginMessage.clear();

    view.hidePages();
    endingSession = false;
    showSignedOut (std::exchange (notRemovedText, {}));

    environment.sessionFileWriting()->post ([files = SessionFiles (environment.appDataFolder)]
                                            { files.deleteLoginState(); });

    log.info ("Logout complete - showing login screen");
    view.setTicking (true);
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
