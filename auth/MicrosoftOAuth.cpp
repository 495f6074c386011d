#include "MicrosoftOAuth.h"

#include "Logger.h"
#include "UnixClock.h"

MicrosoftOAuth::MicrosoftOAuth()
{
    Logger::getInstance().info ("MicrosoftOAuth constructor");
}

MicrosoftOAuth::~MicrosoftOAuth()
{
    auto& log = Logger::getInstance();
    log.info ("MicrosoftOAuth destructor called");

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
    log.info ("MicrosoftOAuth destructor finished");
}

void MicrosoftOAuth::authenticate (std::function<void (const OAuthResult&)> callback)
{
    // The browser sign-in is not part of this build. The attempt fails the way a
    // browser error does: through the pending hand-over that the timer takes up
    // on a later turn of the message loop, so callers see the same order of events.
    authCallback = std::move (callback);
    {
        const std::scoped_lock lock (pendingMutex);
        pendingCode.clear();
        pendingError = "Microsoft sign-in is not available in this build";
        hasPendingResult = true;
    }
    startTimer (100);
}

void MicrosoftOAuth::refreshAccessToken (const std::string&, std::function<void (const OAuthResult&)> callback)
{
    OAuthResult failure;
    failure.errorMessage = "Token refresh failed: Microsoft refresh is not available in this build";
    if (callback)
        callback (failure);
}

bool MicrosoftOAuth::isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const
{
    return ! accessToken.empty() && expiresAt > auth::currentUnixSeconds();
}

void MicrosoftOAuth::timerCallback()
{
    if (! hasPendingResult)
        return;

    hasPendingResult = false;
    stopTimer();

    if (serverThread != nullptr && serverThread->joinable())
        serverThread->join();

    if (! authCallback)
        return;

    std::string error;
    {
        const std::scoped_lock lock (pendingMutex);
        error = std::move (pendingError);
        pendingError.clear();
        pendingCode.clear();
    }

    OAuthResult failure;
    failure.errorMessage = error;

    // Called through a copy: a callback that starts the next sign-in replaces
    // authCallback while it runs.
    const auto callback = authCallback;
    callback (failure);
}

void MicrosoftOAuth::stopCallbackServer()
{
    stopRequested = true;

    // No listening socket is opened yet, so serverSocket stays -1 here.
    if (serverThread != nullptr && serverThread->joinable())
        serverThread->join();

    serverRunning = false;
}
