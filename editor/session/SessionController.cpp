#include "SessionController.h"

#include "LocalAccountData.h"
#include "LogRedaction.h"
#include "Logger.h"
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
} // namespace

//==============================================================================
SessionController::SessionController (SessionEnvironment env, SharedOAuthManagers providers,
                                      std::shared_ptr<SessionBackend> backendPort, SessionView& sessionView,
                                      const auth::RestoredSession& restored)
    : environment (std::move (env)),
      clock (environment.clock != nullptr ? environment.clock : SessionClock::messageLoop()),
      backend (std::move (backendPort)),
      view (sessionView),
      tokenStorage (std::make_unique<StoredCredential> (environment.credentialStore, std::move (providers), clock)),
      gates (std::make_unique<SessionGates> (environment.dialogs, backend, clock))
{
    JUCE_ASSERT_MESSAGE_THREAD

    pendingRefresh = restored.pendingRefresh;
    pendingRefreshProvider = restored.pendingRefreshProvider;
    pendingRefreshToken = restored.pendingRefreshToken;
    pendingRefreshUserId = restored.userId;
    pendingRefreshEmail = restored.email;

    // The user of a restored session with a token it can use now; its
    // session starts with the first message.
    if (restored.restored && ! restored.pendingRefresh)
        user = std::make_shared<backend::SignedInUser> (restored.provider, restored.userId, restored.email,
                                                        restored.accessToken);

    state = restored.restored ? SessionState::restoring : SessionState::signedOut;
    display = displayFor (state);
}

SessionController::~SessionController()
{
    JUCE_ASSERT_MESSAGE_THREAD
    aliveFlag->store (false);

    // The steps under way go first: their callbacks reach into this.
    initialisation.reset();
    restoreRefresh.reset();
    gates.reset();

    // The provider's answer to a renewal under way would find this gone:
    // the requests waiting for it are told now that no token will come.
    for (auto& [number, done] : std::exchange (renewalsUnderWay, {}))
        clock->post ([done = std::move (done)] { done ({}); });
}

auth::RestoredSession SessionController::restoreSession (const SessionEnvironment& env)
{
    const auto sessionClock = env.clock;
    const auto restored = auth::restoreSession (env.processSession(), *env.credentialStore, [sessionClock]
    {
        return sessionClock != nullptr ? sessionClock->nowMs() / 1000 : auth::currentUnixSeconds();
    });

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
    if (isLoggedIn())
        return;

    errorText.clear();
    signingInWith = provider;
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

    if (result.success)
    {
        log.info (displayName + " OAuth authentication successful!");
        log.info ("User: " + result.email + " (ID: " + result.userId + ")");
        log.info ("Access token received, expires in " + std::to_string (result.expiresIn) + " seconds");

        tokenStorage->saveTokenToStore (result, provider);
        onSessionReady (std::make_shared<backend::SignedInUser> (providerNameOf (provider), result.userId, result.email,
                                                                 result.accessToken));
        return;
    }

    log.error (displayName + " OAuth authentication failed: " + result.errorMessage);

    errorText.clear();
    returnToLoginMessage = signin::returnToLoginMessageFor (result.errorMessage);
    returnToLoginCountdown = returnToLoginSeconds;
    returnToLoginShown = returnToLoginSeconds;
    enter (SessionState::failureCountdown);
    view.setTicking (true);
}

void SessionController::resetLoginUi()
{
    JUCE_ASSERT_MESSAGE_THREAD

    returnToLoginCountdown = 0;
    returnToLoginMessage.clear();

    if (state == SessionState::failureCountdown || state == SessionState::signingIn)
        enter (SessionState::signedOut);
}

void SessionController::timerCallback()
{
    JUCE_ASSERT_MESSAGE_THREAD

    switch (state)
    {
        case SessionState::connecting:
            if (connectingCountdown > 0)
            {
                --connectingCountdown;
                if (showsTips && connectingCountdown % 4 == 0)
                    tipIndex = (tipIndex + 1) % sessiontexts::upsellTips().size();
            }
            refreshDisplay();
            return;

        case SessionState::failureCountdown:
            // The number shown stays for a whole tick: 5 from the failure, then
            // 5 again, 4, 3, 2 and 1; the tick after that returns to the buttons.
            if (returnToLoginCountdown > 0)
            {
                returnToLoginShown = returnToLoginCountdown--;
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
        if (state != SessionState::restoring || restoreStep != RestoreStep::firstMessage)
            return;

        if (refreshFirst)
            attemptTokenRefresh();
        else
            onSessionReady (user);
    }));
}

void SessionController::attemptTokenRefresh()
{
    JUCE_ASSERT_MESSAGE_THREAD

    pendingRefresh = false;

    RestoreRefresh::Hooks hooks;
    hooks.onAttempt = [this] { restoreStep = RestoreStep::refreshing; refreshDisplay(); };
    hooks.onWaiting = [this] { restoreStep = RestoreStep::waitingToRetry; refreshDisplay(); };
    hooks.onRefreshed = [this] (const OAuthResult& kept) { onTokenRefreshed (kept); };
    hooks.onGaveUp = [this] (bool deleted, const std::string& error) { giveUpTokenRefresh (deleted, error); };

    restoreRefresh = std::make_unique<RestoreRefresh> (*tokenStorage, clock, pendingRefreshProvider, pendingRefreshToken,
                                                       refreshRetryDelayMs, std::move (hooks));
    restoreRefresh->attemptTokenRefresh();
}

void SessionController::onTokenRefreshed (const OAuthResult& kept)
{
    clock->post (ifAlive (aliveFlag, [this] { restoreRefresh.reset(); }));

    // The refresh's own user, where it names one; else the stored record's.
    onSessionReady (std::make_shared<backend::SignedInUser> (providerNameOf (pendingRefreshProvider),
                                                             kept.userId.empty() ? pendingRefreshUserId : kept.userId,
                                                             kept.email.empty() ? pendingRefreshEmail : kept.email,
                                                             kept.accessToken));
}

void SessionController::giveUpTokenRefresh (bool credentialDeleted, const std::string& error)
{
    clock->post (ifAlive (aliveFlag, [this] { restoreRefresh.reset(); }));

    showSignedOut (credentialDeleted ? juce::String() : sessiontexts::restoreFailedText (error));
    view.setTicking (true);
}

//==============================================================================
void SessionController::onSessionReady (backend::UserRef newUser)
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info ("Switching to file manager view");

    // Nothing still queued for a user before (a session the backend refused
    // to start) reaches this one.
    if (user != nullptr && user != newUser)
        user->end();

    user = std::move (newUser);
    installRenewer (user);

    saveProcessSession();
    showConnectingState();
    view.wireViewsAfterLogin (user);

    UserInitialisation::Hooks hooks;
    hooks.onAnswered = [this] (const backend::InitializeResponse& response) { onBackendInitSuccess (response); };
    hooks.onFailed = [this] (const backend::ErrorResponse& error) { onBackendInitFailure (error); };

    // A new start drops whatever the one before still waits for.
    initialisation = std::make_unique<UserInitialisation> (*backend, user, std::move (hooks));
    initialisation->initializeBackendUser();
}

void SessionController::saveProcessSession()
{
    auto& session = environment.processSession();
    session.provider = user->getProvider();
    session.accessToken = user->getAccessToken();
    session.userId = user->getUserId();
    session.email = user->getEmail();
    session.valid = true;

    // The stored record knows when this token runs out, so that a later
    // editor can judge it as it would judge the record.
    const auto stored = tokenStorage->load (providerIndexFromName (session.provider));
    session.expiresAt = stored.has_value() && stored->accessToken == session.accessToken ? stored->expiresAt : 0;

    Logger::getInstance().info ("Process session saved for: " + session.email);
}

void SessionController::showConnectingState()
{
    const auto now = clock->nowMs();
    const SessionFiles files (environment.appDataFolder);
    files.writeLoginState (now);
    Logger::getInstance().info ("Saved login state to: " + files.loginStateFile().getFullPathName().toStdString()
                                + " (timestamp: " + std::to_string (now) + ")");

    connectingCountdown = connectingSeconds;
    showsTips = SessionFiles::showsUpgradeTips (files.readCachedTier());
    tipIndex = 0;
    errorText.clear();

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
void SessionController::installRenewer (const backend::UserRef& newUser)
{
    // Held by the user, so it holds the user weakly; it outlives this
    // controller when a page still holds the user, and then renews nothing.
    newUser->setRenewer ([this, alive = aliveFlag, weakUser = std::weak_ptr<backend::SignedInUser> (newUser)]
                         (std::function<void (const std::string&)> done)
    {
        const auto renewing = weakUser.lock();
        if (! alive->load() || renewing == nullptr)
            done ({});
        else
            renewAccessToken (renewing, std::move (done));
    });
}

void SessionController::renewAccessToken (const backend::UserRef& renewing, std::function<void (const std::string&)> done)
{
    const auto provider = providerIndexFromName (renewing->getProvider());

    // Another editor (of this process or another) may have renewed the same
    // credential since this user's token was handed out: its token is taken
    // as it is. A second refresh would spend a refresh token the provider has
    // already replaced, and be refused for good.
    if (const auto stored = tokenStorage->load (provider);
        stored.has_value() && stored->userId == renewing->getUserId() && ! stored->accessToken.empty()
        && stored->accessToken != renewing->getAccessToken() && stored->expiresAt > clock->nowMs() / 1000 + 60)
    {
        Logger::getInstance().info ("Access token already renewed for provider: " + renewing->getProvider());
        done (stored->accessToken);
        return;
    }

    const auto number = ++lastRenewal;
    renewalsUnderWay.emplace (number, std::move (done));

    tokenStorage->refreshStored (provider, [this, alive = aliveFlag, number, provider,
                                            weakUser = std::weak_ptr<backend::SignedInUser> (renewing)] (const OAuthResult& refreshed)
    {
        if (! alive->load())
            return;

        auto waiting = renewalsUnderWay.extract (number);
        const auto forUser = weakUser.lock();
        if (waiting.empty())
            return;

        if (forUser == nullptr || ! forUser->isSignedIn())
            waiting.mapped() ({});
        else
            onRenewed (forUser, provider, refreshed, waiting.mapped());
    });
}

void SessionController::onRenewed (const backend::UserRef& renewing, OAuthProvider provider, const OAuthResult& refreshed,
                                   const std::function<void (const std::string&)>& done)
{
    auto& log = Logger::getInstance();

    if (refreshed.success)
    {
        const auto kept = tokenStorage->keepRefreshed (refreshed, provider);

        // A later editor of this process adopts the token that works now,
        // unless the process session has since gone to someone else or away.
        auto& session = environment.processSession();
        if (session.isUsable() && session.provider == renewing->getProvider() && session.userId == renewing->getUserId())
        {
            session.accessToken = kept.accessToken;
            const auto stored = tokenStorage->load (provider);
            session.expiresAt = stored.has_value() && stored->accessToken == kept.accessToken ? stored->expiresAt : 0;
        }

        log.info ("Access token renewed, expires in " + std::to_string (refreshed.expiresIn) + " seconds");
        done (kept.accessToken);
        return;
    }

    log.error ("Token refresh failed: " + refreshed.errorMessage);

    // Only the provider's refusal of the grant ends the credential; any other
    // failure may pass, and the refused request reports its own error.
    if (! refreshed.refusedForGood)
    {
        log.info ("Kept the stored credential for provider: " + renewing->getProvider() + " (its refresh may succeed later)");
        done ({});
        return;
    }

    log.info ("The provider refused the stored credential for good, signing out");
    forgetRefusedCredential (*renewing);
    renewing->end();
    done ({});

    // Signed out on a later turn, away from the request that was refused.
    clock->post (ifAlive (aliveFlag, [this, weakUser = std::weak_ptr<backend::SignedInUser> (renewing)]
    {
        if (user != nullptr && user == weakUser.lock() && isLoggedIn())
            endSession (false);
    }));
}

void SessionController::forgetRefusedCredential (const backend::SignedInUser& refused)
{
    tokenStorage->forget (providerIndexFromName (refused.getProvider()));

    auto& session = environment.processSession();
    if (session.provider == refused.getProvider() && session.userId == refused.getUserId())
        session = {};

    Logger::getInstance().info ("Deleted the refused credential for provider: " + refused.getProvider());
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

    SessionFiles (environment.appDataFolder).writeCachedTier (response.tier);

    enter (SessionState::signedIn);
    view.switchToFileManagerView (user, response, latestPluginVersion);
}

void SessionController::onBackendInitFailure (const backend::ErrorResponse& error)
{
    if (state != SessionState::connecting)
        return;

    // Refused even after the one renewal: the renewal failed only for now (a
    // refusal of the provider would have signed the user out), or the backend
    // refuses a token the provider has just given. Either way the credential
    // stays; only the provider's refusal ends it.
    if (error.statusCode == 401)
        Logger::getInstance().info ("Kept the stored credential for provider: " + user->getProvider()
                                    + " (its refresh may succeed later)");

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

    Logger::getInstance().info ("Account deletion \xe2\x80\x94 performing full local cleanup");
    endUser();
    view.stopUserTransfers();
    removeLocalAccountData (environment);
    endSession (true);
}

void SessionController::endUser()
{
    if (user != nullptr)
        user->end();
}

void SessionController::endSession (bool accountDeleted)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& log = Logger::getInstance();
    log.info ("Logout triggered");

    // First: nothing queued for this user acts from here on, so nothing of
    // theirs reaches the pages of the next one.
    endUser();

    environment.processSession() = {};
    log.info ("Process session cleared");

    // Before anything else: nothing of this user may stay in the pages or
    // reach the next user's uploads, and nothing of theirs is written later.
    view.stopUserTransfers();
    view.forgetUserLocalState (accountDeleted);

    // Only the session's provider: other providers' records stay.
    if (user != nullptr && ! user->getProvider().empty())
    {
        tokenStorage->forget (providerIndexFromName (user->getProvider()));
        log.info ("Cleared Keychain token for provider: " + user->getProvider());
    }

    user = nullptr;
    initialisation.reset();
    returnToLoginCountdown = 0;
    returnToLoginMessage.clear();

    view.hidePages();
    showSignedOut();

    SessionFiles (environment.appDataFolder).deleteLoginState();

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
    errorText = std::move (text);
    enter (SessionState::signedOut);
}

void SessionController::refreshDisplay()
{
    display = displayFor (state);
    view.showSignInDisplay (display);
}

SignInDisplay SessionController::displayFor (SessionState current) const
{
    using Tone = SignInDisplay::Tone;
    using Placement = SignInDisplay::Placement;

    SignInDisplay shown;

    switch (current)
    {
        case SessionState::signedOut:
            shown.providerColumn = true;
            shown.status = errorText;
            shown.tone = Tone::error;
            break;

        case SessionState::signingIn:
            shown.providerColumn = true;
            shown.buttonsEnabled = false;
            shown.signingInWith = signingInWith;
            break;

        case SessionState::failureCountdown:
            shown.providerColumn = true;
            shown.status = returnToLoginMessage + juce::String (returnToLoginShown) + "s";
            shown.tone = Tone::failure;
            shown.tryAgain = true;
            break;

        case SessionState::restoring:
            shown.tone = Tone::progress;
            shown.placement = Placement::fixedLine;
            if (restoreStep == RestoreStep::refreshing)
                shown.status = restoreRefresh == nullptr || restoreRefresh->getRefreshRetryCount() == 0
                                   ? "Restoring session..." : "Retrying session restore...";
            else if (restoreStep == RestoreStep::waitingToRetry)
                shown.status = "Retrying...";
            break;

        case SessionState::connecting:
            shown.tone = Tone::progress;
            shown.placement = Placement::fixedLine;
            shown.status = connectingCountdown > 0 ? "Connecting to server... " + juce::String (connectingCountdown) + "s"
                                                   : juce::String ("Connecting to server...");
            if (showsTips)
                shown.tip = sessiontexts::upsellTips()[tipIndex];
            break;

        case SessionState::gated:
        case SessionState::signedIn:
            break;
    }

    return shown;
}
