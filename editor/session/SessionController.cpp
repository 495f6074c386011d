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

    // The steps under way go first: their callbacks reach into this.
    initialisation.reset();
    restoreRefresh.reset();
    gates.reset();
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

        user = { providerNameOf (provider), result.accessToken, result.userId, result.email };
        tokenStorage->saveTokenToStore (result, provider);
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
            onSessionReady();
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
    // The refresh's own user, where it names one; else the stored record's.
    user.accessToken = kept.accessToken;
    if (! kept.email.empty())
        user.email = kept.email;
    if (! kept.userId.empty())
        user.userId = kept.userId;

    clock->post (ifAlive (aliveFlag, [this] { restoreRefresh.reset(); }));
    onSessionReady();
}

void SessionController::giveUpTokenRefresh (bool credentialDeleted, const std::string& error)
{
    clock->post (ifAlive (aliveFlag, [this] { restoreRefresh.reset(); }));

    user = {};
    showSignedOut (credentialDeleted ? juce::String() : sessiontexts::restoreFailedText (error));
    view.setTicking (true);
}

//==============================================================================
void SessionController::onSessionReady()
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info ("Switching to file manager view");

    saveProcessSession();
    showConnectingState();
    view.wireViewsAfterLogin (user);

    UserInitialisation::Hooks hooks;
    hooks.onTokenRenewed = [this] (const std::string& token)
    {
        user.accessToken = token;
        saveProcessSession();
        view.wireViewsAfterLogin (user);
    };
    hooks.onAnswered = [this] (const backend::InitializeResponse& response) { onBackendInitSuccess (response); };
    hooks.onFailed = [this] (const backend::ErrorResponse& error, bool refusedForGood) { onBackendInitFailure (error, refusedForGood); };

    // A new start drops whatever the one before still waits for.
    initialisation = std::make_unique<UserInitialisation> (*backend, *tokenStorage, user, std::move (hooks));
    initialisation->initializeBackendUser();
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
    const auto stored = tokenStorage->load (providerIndexFromName (user.provider));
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

    const auto provider = providerIndexFromName (user.provider);
    tokenStorage->refreshStored (provider, ifAlive (aliveFlag, [this, provider, callback = std::move (callback)] (const OAuthResult& refreshed)
    {
        if (! refreshed.success)
        {
            callback ({});
            return;
        }

        user.accessToken = tokenStorage->keepRefreshed (refreshed, provider).accessToken;
        callback (user.accessToken);
    }));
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

void SessionController::onBackendInitFailure (const backend::ErrorResponse& error, bool credentialRefusedForGood)
{
    if (state != SessionState::connecting)
        return;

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

    clock->post (ifAlive (aliveFlag, [this, error]
    {
        if (state == SessionState::connecting)
            showBackendError (error);
    }));
}

void SessionController::forgetRefusedCredential()
{
    if (user.provider.empty())
        return;

    tokenStorage->forget (providerIndexFromName (user.provider));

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
    view.stopUserTransfers();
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
    // reach the next user's uploads, and nothing of theirs is written later.
    view.stopUserTransfers();
    view.forgetUserLocalState (accountDeleted);

    // Only the session's provider: other providers' records stay.
    if (! user.provider.empty())
    {
        tokenStorage->forget (providerIndexFromName (user.provider));
        log.info ("Cleared Keychain token for provider: " + user.provider);
    }

    user = {};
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
