#include "GitHubOAuth.h"

#include "Logger.h"
#include "UnixClock.h"

GitHubOAuth::GitHubOAuth()
{
    auto& log = Logger::getInstance();
    log.info ("GitHubOAuth constructor");
    log.info ("GitHub OAuth: token exchange via backend (secrets server-side)");
}

GitHubOAuth::~GitHubOAuth()
{
    auto& log = Logger::getInstance();
    log.info ("GitHubOAuth destructor called");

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
    log.info ("GitHubOAuth destructor finished");
}

void GitHubOAuth::authenticate (std::function<void (const OAuthResult&)> callback)
{
    // The browser sign-in is not part of this build. The attempt fails the way a
    // browser error does: through the pending hand-over that the timer takes up
    // on a later turn of the message loop, so callers see the same order of events.
    authCallback = std::move (callback);
    {
        const std::scoped_lock lock (pendingMutex);
        pendingCode.clear();
        pendingError = "GitHub sign-in is not available in this build";
        hasPendingResult = true;
    }
    startTimer (100);
}

void GitHubOAuth::refreshAccessToken (const std::string&, std::function<void (const OAuthResult&)> callback)
{
    // GitHub issues no refresh token for this flow: answer at once, no request.
    OAuthResult failure;
    failure.errorMessage = "GitHub OAuth does not support refresh tokens for this flow";
    if (callback)
        callback (failure);
}

bool GitHubOAuth::isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const
{
    if (accessToken.empty())
        return false;

    return expiresAt <= 0 || expiresAt > auth::currentUnixSeconds();
}

void GitHubOAuth::timerCallback()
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

void GitHubOAuth::stopCallbackServer()
{
    stopRequested = true;

    // No listening socket is opened yet, so serverSocket stays -1 here.
    if (serverThread != nullptr && serverThread->joinable())
        serverThread->join();

    serverRunning = false;
}
