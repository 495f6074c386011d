#include "BrowserSignInProvider.h"

#include "LogRedaction.h"
#include "Logger.h"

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
    expectedState.clear();

    stopCallbackServer();
    log.info (className + " destructor finished");
}

void BrowserSignInProvider::authenticate (std::function<void (const OAuthResult&)> callback)
{
    // The browser sign-in is not part of this build. The attempt fails the way a
    // browser error does: through the pending hand-over that the timer takes up
    // on a later turn of the message loop, so callers see the same order of events.
    authCallback = std::move (callback);
    {
        const std::scoped_lock lock (pendingMutex);
        pendingCode.clear();
        pendingError = getProviderName() + " sign-in is not available in this build";
        hasPendingResult = true;
    }
    startTimer (100);
}

void BrowserSignInProvider::refreshAccessToken (const std::string&, std::function<void (const OAuthResult&)> callback)
{
    OAuthResult failure;
    failure.errorMessage = "Token refresh failed: " + getProviderName() + " refresh is not available in this build";
    if (callback)
        callback (failure);
}

void BrowserSignInProvider::timerCallback()
{
    if (! hasPendingResult)
        return;

    auto& log = Logger::getInstance();
    if (logCallbackSteps)
        log.info ("timerCallback() detected pending auth code");

    hasPendingResult = false;
    stopTimer();

    if (serverThread != nullptr && serverThread->joinable())
    {
        serverThread->join();
        if (logCallbackSteps)
            log.info ("Callback server thread cleaned up");
    }

    if (! authCallback)
    {
        if (logCallbackSteps)
            log.warn ("timerCallback called but callback is null (object being destroyed?)");
        return;
    }

    std::string error;
    {
        const std::scoped_lock lock (pendingMutex);
        error = std::move (pendingError);
        pendingError.clear();
        pendingCode.clear();
    }

    if (logCallbackSteps)
        log.error ("OAuth callback error (message thread): " + redactForLog (capForLog (error)));
    OAuthResult failure;
    failure.errorMessage = error;

    // Called through a copy: a callback that starts the next sign-in replaces
    // authCallback while it runs.
    const auto callback = authCallback;
    callback (failure);
}

void BrowserSignInProvider::stopCallbackServer()
{
    stopRequested = true;

    // No listening socket is opened yet, so serverSocket stays -1 here.
    if (serverThread != nullptr && serverThread->joinable())
        serverThread->join();

    serverRunning = false;
    if (logCallbackSteps)
        Logger::getInstance().info ("OAuth callback server stopped");
}
