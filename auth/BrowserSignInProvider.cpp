#include "BrowserSignInProvider.h"

#include "AuthorizationUrl.h"
#include "BrowserLauncher.h"
#include "CallbackServer.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "Pkce.h"

#include <juce_events/juce_events.h>

#include <utility>

BrowserSignInProvider::BrowserSignInProvider (std::string name, bool logSteps)
    : className (std::move (name)),
      logCallbackSteps (logSteps)
{
    Logger::getInstance().info (className + " constructor");
}

BrowserSignInProvider::~BrowserSignInProvider()
{
    auto& log = Logger::getInstance();
    log.info (className + " destructor called");

    stopTimer();
    authCallback = nullptr;
    {
        const std::scoped_lock lock (pendingMutex);
        pendingCode.clear();
        pendingError.clear();
    }
    hasPendingResult = false;

    // The server thread hands its result to this object: it is joined before
    // any member it touches goes away. Requests still running hold nothing of
    // it; their answers go with the requests member.
    stopCallbackServer();
    log.info (className + " destructor finished");
}

std::string BrowserSignInProvider::getRedirectUri()
{
    return auth::loopbackRedirectUri;
}

void BrowserSignInProvider::authenticate (std::function<void (const OAuthResult&)> callback)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& log = Logger::getInstance();
    log.info (className + "::authenticate called");

    // The earlier sign-in's server goes first, so it can neither leave a
    // result behind nor see the new state; its code exchange, if one is
    // under way, delivers nothing any more.
    stopCallbackServer();
    requests.drop (std::exchange (exchangeUnderWay, 0));
    requests.drop (std::exchange (browserLaunch, 0));
    {
        const std::scoped_lock lock (pendingMutex);
        hasPendingResult = false;
        pendingCode.clear();
        pendingError.clear();
    }

    authCallback = std::move (callback);
    startTimer (100);

    const auto state = auth::makeState();
    const auto verifier = auth::makeCodeVerifier();
    const auto challenge = verifier ? auth::codeChallengeS256 (*verifier) : std::nullopt;
    if (! state || ! verifier || ! challenge)
    {
        log.error (className + ": no secure random value or digest for the sign-in");
        handOver ({}, "Could not start the sign-in: the system's cryptography failed.");
        return;
    }
    codeVerifier = *verifier;

    startCallbackServer (*state);

    // The browser may come back within milliseconds; the port must be open by then.
    // Binding takes no time unless another provider's sign-in is handing the port over.
    // Without the port the browser is not opened at all: the user would consent
    // and the redirect, code and all, would go to whatever program holds it.
    if (! server->waitUntilListening (std::chrono::seconds (3)))
    {
        log.error (className + ": the callback server is not listening; the browser is not opened");
        stopCallbackServer();

        // A server that could not bind has handed over why; one still waiting
        // for the port when the wait ran out has not.
        if (! hasPendingResult)
            handOver ({}, auth::portInUseMessage (port));
        return;
    }

    const auto url = auth::buildAuthorizationUrl (getProviderType(),
                                                  { getClientId(), getRedirectUri(), *state, *challenge });
    log.info ("Opening browser with URL: " + redactForLog (url));
    log.info ("Timer started to poll for OAuth completion");

    // On a thread of its own: the shell may keep its caller while the browser
    // starts. Only a failure comes back.
    browserLaunch = requests.run ([url]
    {
        OAuthResult launched;
        try
        {
            launched.success = auth::openInBrowser (url);
        }
        catch (...)
        {
            launched.success = false;
        }
        return launched;
    },
    [this] (const OAuthResult& launched)
    {
        browserLaunch = 0;
        if (launched.success)
            return;

        Logger::getInstance().error (className + ": the web browser could not be opened");
        stopCallbackServer();
        handOver ({}, "Could not open the web browser for the sign-in.");
    });
}

void BrowserSignInProvider::handOver (std::string code, std::string error)
{
    const std::scoped_lock lock (pendingMutex);
    pendingCode = std::move (code);
    pendingError = std::move (error);
    hasPendingResult = true;
}

void BrowserSignInProvider::startCallbackServer (const std::string& state)
{
    if (logCallbackSteps)
        Logger::getInstance().info ("Starting OAuth callback server on port " + std::to_string (port));

    auth::CallbackServer::Settings settings;
    settings.port = port;
    settings.expectedState = state;
    settings.logName = getProviderName() + " OAuth";

    // The server calls back on its own thread; it is always joined before
    // this object goes (stopCallbackServer in the destructor).
    server = std::make_unique<auth::CallbackServer> (std::move (settings), [this] (const auth::CallbackServerResult& result)
    {
        handOver (result.code, result.errorMessage);
    });
}

void BrowserSignInProvider::stopCallbackServer()
{
    if (server == nullptr)
        return;

    server->stop();
    server.reset();
    if (logCallbackSteps)
        Logger::getInstance().info ("OAuth callback server stopped");
}

void BrowserSignInProvider::timerCallback()
{
    // A timer callback is a boundary: nothing may leave it as an exception.
    try
    {
        deliverPendingResult();
    }
    catch (const std::exception& e)
    {
        Logger::getInstance().error (className + ": the sign-in failed unexpectedly: " + redactForLog (e.what()));
    }
    catch (...)
    {
        Logger::getInstance().error (className + ": the sign-in failed unexpectedly");
    }
}

void BrowserSignInProvider::deliverPendingResult()
{
    auto& log = Logger::getInstance();

    // Read "finished" before the flag: the server raises the flag first, so a
    // finished server without a raised flag has nothing to hand over.
    const bool serverFinished = server != nullptr && server->hasFinished();
    if (! hasPendingResult)
    {
        if (serverFinished)
        {
            // Ended by a newer sign-in of another provider that took the port over.
            stopTimer();
            stopCallbackServer();
            log.info (className + ": sign-in ended without a result");
        }
        return;
    }

    if (logCallbackSteps)
        log.info ("timerCallback() detected pending auth code");

    hasPendingResult = false;
    stopTimer();
    stopCallbackServer();
    if (logCallbackSteps)
        log.info ("Callback server thread cleaned up");

    if (! authCallback)
    {
        if (logCallbackSteps)
            log.warn ("timerCallback called but callback is null (object being destroyed?)");
        return;
    }

    std::string code, error;
    {
        const std::scoped_lock lock (pendingMutex);
        code = std::move (pendingCode);
        error = std::move (pendingError);
        pendingCode.clear();
        pendingError.clear();
    }

    // Called through a copy: a callback that starts the next sign-in replaces
    // authCallback while it runs.
    const auto callback = authCallback;

    if (! error.empty())
    {
        if (logCallbackSteps)
            log.error ("OAuth callback error (message thread): " + redactForLog (capForLog (error)));
        OAuthResult failure;
        failure.errorMessage = error;
        callback (failure);
        return;
    }

    if (logCallbackSteps)
        log.info ("Exchanging code for token (on message thread via timer)");
    exchangeUnderWay = requests.run (exchangeCodeForToken (code), callback);
}

void BrowserSignInProvider::refreshAccessToken (const std::string& refreshToken,
                                                std::function<void (const OAuthResult&)> callback)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Not the sign-in's: another editor's sign-in on this shared provider
    // neither drops it nor sees its answer. Its answer may carry rotated
    // tokens that replace the stored ones: the module's end still delivers it.
    requests.run (refreshTokens (refreshToken), std::move (callback), auth::ProviderRequests::AtModuleEnd::delivered);
}
