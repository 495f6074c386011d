#include "SessionController.h"

#include "LocalAccountData.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "PluginVersion.h"
#include "RefreshOnUnauthorised.h"
#include "RefreshedTokens.h"
#include "SessionFiles.h"
#include "SessionGates.h"
#include "SessionTexts.h"
#include "SignInRules.h"
#include "TokenStorage.h"
#include "VersionCompare.h"

#include <cstdio>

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

std::string fixedSix (double value)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%.6f", value);
    return text;
}
} // namespace

const char* toString (SessionState state) noexcept
{
    switch (state)
    {
        case SessionState::signedOut:        return "signedOut";
        case SessionState::signingIn:        return "signingIn";
        case SessionState::failureCountdown: return "failureCountdown";
        case SessionState::restoring:        return "restoring";
        case SessionState::connecting:       return "connecting";
        case SessionState::gated:            return "gated";
        case SessionState::signedIn:         return "signedIn";
    }
    return "?";
}

//==============================================================================
SessionController::SessionController (SessionEnvironment env, SharedOAuthManagers providers,
                                      std::shared_ptr<SessionBackend> backendPort, SessionView& sessionView,
                                      const auth::RestoredSession& restored)
    : environment (std::move (env)),
      clock (environment.clock != nullptr ? environment.clock : SessionClock::messageLoop()),
      tokenStorage (environment.credentialStore),
      backend (std::move (backendPort)),
      googleOAuth (std::move (providers.googleOAuth)),
      githubOAuth (std::move (providers.githubOAuth)),
      discordOAuth (std::move (providers.discordOAuth)),
      microsoftOAuth (std::move (providers.microsoftOAuth)),
      view (sessionView),
      gates (std::make_unique<SessionGates> (environment.dialogs, backend, clock))
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Filled even when the record was unusable: the restore leaves them so.
    user = { restored.provider, restored.accessToken, restored.userId, restored.email };
    pendingRefresh = restored.pendingRefresh;
    pendingRefreshProvider = restored.pendingRefreshProvider;
    pendingRefreshToken = restored.pendingRefreshToken;

    state = restored.restored ? SessionState::restoring : SessionState::signedOut;
    display = displayFor (state);
}

SessionController::~SessionController()
{
    JUCE_ASSERT_MESSAGE_THREAD
    aliveFlag->store (false);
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

bool SessionController::isLoggedIn() const noexcept
{
    switch (state)
    {
        case SessionState::restoring:
        case SessionState::connecting:
        case SessionState::gated:
        case SessionState::signedIn:
            return true;
        case SessionState::signedOut:
        case SessionState::signingIn:
        case SessionState::failureCountdown:
            break;
    }
    return false;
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

    const auto manager = providerObjectFor (provider);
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

        user = { providerNameOf (provider), result.accessToken, result.userId, result.email };
        saveTokenToStore (result, provider);
        onSessionReady();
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

void SessionController::saveTokenToStore (const OAuthResult& result, OAuthProvider provider)
{
    const auto saved = tokenStorage->saveToken (result, provider);
    Logger::getInstance().info ("Saved token to Keychain for " + providerNameOf (provider) + ": "
                                + (saved ? "success" : "failed"));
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
std::shared_ptr<OAuthManager> SessionController::providerObjectFor (OAuthProvider provider) const
{
    switch (provider)
    {
        case OAuthProvider::microsoft: return microsoftOAuth;
        case OAuthProvider::github:    return githubOAuth;
        case OAuthProvider::discord:   return discordOAuth;
        case OAuthProvider::google:
        case OAuthProvider::apple:
        case OAuthProvider::facebook:  break;
    }
    return googleOAuth;
}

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
            onSessionReady();
    }));
}

void SessionController::attemptTokenRefresh()
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info ("Attempting token refresh for provider: " + providerNameOf (pendingRefreshProvider)
                                + " (attempt " + std::to_string (refreshRetryCount + 1) + "/"
                                + std::to_string (signin::maxRefreshAttempts) + ")");

    restoreStep = RestoreStep::refreshing;
    enter (SessionState::restoring);

    const auto manager = providerObjectFor (pendingRefreshProvider);
    const auto provider = pendingRefreshProvider;
    pendingRefresh = false;

    if (manager == nullptr)
        return;

    manager->refreshAccessToken (pendingRefreshToken, ifAlive (aliveFlag, [this, provider] (const OAuthResult& result)
    {
        clock->post (ifAlive (aliveFlag, [this, provider, result] { handleTokenRefreshResult (result, provider); }));
    }));
}

void SessionController::handleTokenRefreshResult (const OAuthResult& refreshed, OAuthProvider provider)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (state != SessionState::restoring || restoreStep != RestoreStep::refreshing)
        return;

    auto& log = Logger::getInstance();

    if (refreshed.success)
    {
        log.info ("Token refresh successful! New token expires in " + std::to_string (refreshed.expiresIn) + " seconds");
        refreshRetryCount = 0;

        // What the provider does not send again (the refresh token, the user)
        // is kept from the stored record, so the next expiry can be refreshed.
        const auto stored = tokenStorage->loadToken (provider);
        const auto result = stored.has_value() ? auth::mergeRefreshedTokens (*stored, refreshed) : refreshed;
        saveTokenToStore (result, provider);

        user.accessToken = result.accessToken;
        if (! refreshed.email.empty())
            user.email = refreshed.email;
        if (! refreshed.userId.empty())
            user.userId = refreshed.userId;

        onSessionReady();
        return;
    }

    log.error ("Token refresh failed: " + refreshed.errorMessage);

    const auto decision = signin::decideAfterRefreshFailure (refreshed, refreshRetryCount, refreshRetryDelayMs);

    switch (decision.kind)
    {
        case signin::RefreshDecision::Kind::retry:
            ++refreshRetryCount;
            log.info ("Transient error, retrying in " + std::to_string (decision.delayMs) + "ms (attempt "
                      + std::to_string (refreshRetryCount + 1) + "/" + std::to_string (signin::maxRefreshAttempts) + ")");
            restoreStep = RestoreStep::waitingToRetry;
            refreshDisplay();

            clock->callAfter (decision.delayMs, ifAlive (aliveFlag, [this]
            {
                if (state == SessionState::restoring && restoreStep == RestoreStep::waitingToRetry)
                    attemptTokenRefresh();
            }));
            return;

        case signin::RefreshDecision::Kind::giveUpPermanent:
            log.info ("Permanent auth error, showing login screen");
            giveUpTokenRefresh (provider, true, refreshed.errorMessage);
            return;

        case signin::RefreshDecision::Kind::giveUpExhausted:
            log.info ("Max retries exhausted, showing login screen");
            giveUpTokenRefresh (provider, signin::isRefusedForGood (refreshed), refreshed.errorMessage);
            return;
    }
}

void SessionController::giveUpTokenRefresh (OAuthProvider provider, bool refusedForGood, const std::string& error)
{
    refreshRetryCount = 0;

    // Only a refusal of the provider ends the credential. A start without
    // network must not sign the user out for good: the next editor tries again.
    if (refusedForGood)
        tokenStorage->deleteToken (provider);
    else
        Logger::getInstance().info ("Kept the stored credential for provider: " + providerNameOf (provider)
                                    + " (the refresh may succeed later)");

    clearUser();
    showSignedOut (refusedForGood ? juce::String() : sessiontexts::restoreFailedText (error));
    view.setTicking (true);
}

//==============================================================================
void SessionController::onSessionReady()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& log = Logger::getInstance();
    log.info ("Switching to file manager view");

    ++sessionStart;
    saveProcessSession();
    showConnectingState();
    view.wireViewsAfterLogin (user);

    log.info ("Calling backend /api/user/initialize...");
    log.info ("Provider: " + user.provider + ", User ID: " + user.userId + ", Email: " + user.email);

    initializeBackendUser();
}

void SessionController::saveProcessSession()
{
    auto& session = environment.processSession();
    session.provider = user.provider;
    session.accessToken = user.accessToken;
    session.userId = user.userId;
    session.email = user.email;
    session.valid = true;

    // The stored record knows when this token runs out, so that a later
    // editor can judge it as it would judge the record.
    const auto stored = tokenStorage->loadToken (providerIndexFromName (user.provider));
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

void SessionController::initializeBackendUser()
{
    const auto thisStart = sessionStart;
    const auto firstToken = user.accessToken;

    // Whether a final 401 means the credential can never work again: so
    // unless the one refresh failed for a reason that may pass.
    auto refusedForGood = std::make_shared<bool> (true);

    auto attempt = [this, alive = aliveFlag, thisStart, firstToken] (const std::string& token,
                                                                    std::function<void (const backend::ErrorResponse&)> onError)
    {
        if (! alive->load() || thisStart != sessionStart)
            return;

        // A retry carries the refreshed token: later editors and the
        // Projects page's own requests use that one.
        if (token != firstToken)
        {
            Logger::getInstance().info ("Retrying backend /api/user/initialize with the refreshed token");
            saveProcessSession();
            view.wireViewsAfterLogin (user);
        }

        backend->initializeUser (user.provider, token, user.email,
                                 ifAlive (alive, [this, thisStart] (const backend::InitializeResponse& response)
                                 {
                                     if (thisStart == sessionStart && state == SessionState::connecting)
                                         onBackendInitSuccess (response);
                                 }),
                                 ifAlive (alive, std::move (onError)));
    };

    auto refresh = [this, alive = aliveFlag, refusedForGood] (std::function<void (const std::string&)> done)
    {
        if (! alive->load())
            return;

        Logger::getInstance().info ("Backend refused the access token (401), refreshing it once");
        renewStoredToken ([refusedForGood, done = std::move (done)] (const std::string& token, bool refused)
        {
            if (token.empty())
                *refusedForGood = refused;
            done (token);
        });
    };

    backend::runWithOneRefresh (firstToken, std::move (attempt), std::move (refresh),
                                ifAlive (aliveFlag, [this, thisStart, refusedForGood] (const backend::ErrorResponse& error)
                                {
                                    if (thisStart == sessionStart && state == SessionState::connecting)
                                        onBackendInitFailure (error, *refusedForGood);
                                }));
}

void SessionController::renewStoredToken (std::function<void (const std::string&, bool)> onDone)
{
    const auto provider = providerIndexFromName (user.provider);
    const auto stored = tokenStorage->loadToken (provider);
    const auto manager = providerObjectFor (provider);

    // Nothing can renew a credential without a refresh token.
    if (! stored.has_value() || stored->refreshToken.empty() || manager == nullptr)
    {
        onDone ({}, true);
        return;
    }

    manager->refreshAccessToken (stored->refreshToken,
                                 ifAlive (aliveFlag, [this, provider, record = *stored, onDone] (const OAuthResult& refreshed)
    {
        clock->post (ifAlive (aliveFlag, [this, provider, record, onDone, refreshed]
        {
            if (! refreshed.success)
            {
                onDone ({}, signin::isRefusedForGood (refreshed));
                return;
            }

            const auto result = auth::mergeRefreshedTokens (record, refreshed);
            saveTokenToStore (result, provider);
            user.accessToken = result.accessToken;
            onDone (result.accessToken, false);
        }));
    }));
}

void SessionController::refreshTokenForFileView (std::function<void (const std::string&)> callback)
{
    JUCE_ASSERT_MESSAGE_THREAD
    renewStoredToken ([callback = std::move (callback)] (const std::string& token, bool) { callback (token); });
}

//==============================================================================
void SessionController::onBackendInitSuccess (const backend::InitializeResponse& response)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& log = Logger::getInstance();
    log.info ("Backend initialization SUCCESS!");
    log.info ("User ID: " + capForLog (response.userId) + ", Status: " + capForLog (response.status)
              + ", Verified: " + (response.verified ? "yes" : "no"));

    if (response.quota.has_value())
        log.info ("Quota: " + fixedSix (response.quota->used) + " MB used of " + fixedSix (response.quota->total) + " MB total");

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

    gates->showUpdateRequiredDialog (minimumVersion, ifAlive (aliveFlag, [this, thisStart = sessionStart]
    {
        if (thisStart == sessionStart && state == SessionState::gated)
            performLogout();
    }));
}

void SessionController::onEmailNotVerified (const backend::InitializeResponse& response)
{
    enter (SessionState::gated);

    clock->post (ifAlive (aliveFlag, [this, thisStart = sessionStart, sent = response.verificationSent,
                                      responseUserId = response.userId]
    {
        if (thisStart == sessionStart && state == SessionState::gated)
            showEmailVerificationDialog (sent, responseUserId);
    }));
}

void SessionController::showEmailVerificationDialog (bool verificationSent, const std::string& responseUserId)
{
    // Whatever the user does in it, the session ends: they sign in again
    // once the address is verified.
    gates->showEmailVerificationDialog (user, verificationSent, responseUserId,
                                        ifAlive (aliveFlag, [this, thisStart = sessionStart]
                                        {
                                            if (thisStart == sessionStart && state == SessionState::gated)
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

void SessionController::onBackendInitFailure (const backend::ErrorResponse& error, bool credentialRefusedForGood)
{
    Logger::getInstance().error ("Backend initialization FAILED: " + capForLog (error.message) + " (status: "
                                 + std::to_string (error.statusCode) + ")");

    // Refused even after the one refresh: the credential can never work
    // again, unless that refresh failed only for now (no network, a server
    // error); then the credential stays and the next start tries again.
    if (error.statusCode == 401)
    {
        if (credentialRefusedForGood)
            forgetRefusedCredential();
        else
            Logger::getInstance().info ("Kept the stored credential for provider: " + user.provider
                                        + " (its refresh may succeed later)");
    }

    clock->post (ifAlive (aliveFlag, [this, thisStart = sessionStart, error]
    {
        if (thisStart == sessionStart && state == SessionState::connecting)
            showBackendError (error);
    }));
}

void SessionController::forgetRefusedCredential()
{
    if (user.provider.empty())
        return;

    tokenStorage->deleteToken (providerIndexFromName (user.provider));

    auto& session = environment.processSession();
    if (session.accessToken == user.accessToken)
        session = {};

    Logger::getInstance().info ("Backend refused the credential, deleted it for provider: " + user.provider);
}

void SessionController::showBackendError (const backend::ErrorResponse& error)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Signed out: the layout and dropped files follow the sign-in screen. The
    // text stays until the user acts; the timer keeps running.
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
    removeLocalAccountData (environment);
    endSession (true);
}

void SessionController::endSession (bool accountDeleted)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& log = Logger::getInstance();
    log.info ("Logout triggered");

    environment.processSession() = {};
    log.info ("Process session cleared");

    // Before anything else: nothing of this user may stay in the pages or
    // reach the next user's uploads.
    view.forgetUserLocalState (accountDeleted);

    // Only the session's provider: other providers' records stay.
    if (! user.provider.empty())
    {
        tokenStorage->deleteToken (providerIndexFromName (user.provider));
        log.info ("Cleared Keychain token for provider: " + user.provider);
    }

    clearUser();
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

void SessionController::clearUser()
{
    user = {};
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
                shown.status = refreshRetryCount == 0 ? "Restoring session..." : "Retrying session restore...";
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
