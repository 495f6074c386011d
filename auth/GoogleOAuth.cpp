#include "GoogleOAuth.h"

#include "LogRedaction.h"
#include "Logger.h"
#include "UnixClock.h"

namespace
{
// The application registration that accepts the loopback redirect.
constexpr const char* googleClientId = "000000000000-quillmerelocalstandin00000000000.apps.googleusercontent.com";
} // namespace

GoogleOAuth::GoogleOAuth()
{
    auto& log = Logger::getInstance();
    log.info ("GoogleOAuth constructor");
    clientId = googleClientId;
    log.info ("Google OAuth: token exchange via backend (secrets server-side)");
}

GoogleOAuth::~GoogleOAuth()
{
    auto& log = Logger::getInstance();
    log.info ("GoogleOAuth destructor called");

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
    log.info ("GoogleOAuth destructor finished");
}

void GoogleOAuth::authenticate (std::function<void (const OAuthResult&)> callback)
{
    // The browser sign-in is not part of this build. The attempt fails the way a
    // browser error does: through the pending hand-over that the timer takes up
    // on a later turn of the message loop, so callers see the same order of events.
    authCallback = std::move (callback);
    {
        const std::scoped_lock lock (pendingMutex);
        pendingCode.clear();
        pendingError = "Google sign-in is not available in this build";
        hasPendingResult = true;
    }
    startTimer (100);
}

void GoogleOAuth::refreshAccessToken (const std::string&, std::function<void (const OAuthResult&)> callback)
{
    OAuthResult failure;
    failure.errorMessage = "Token refresh failed: Google refresh is not available in this build";
    if (callback)
        callback (failure);
}

bool GoogleOAuth::isTokenValid (const std::string&, std::int64_t expiresAt) const
{
    return expiresAt > auth::currentUnixSeconds() + 300;
}

void GoogleOAuth::timerCallback()
{
    if (! hasPendingResult)
        return;

    auto& log = Logger::getInstance();
    log.info ("timerCallback() detected pending auth code");

    hasPendingResult = false;
    stopTimer();

    if (serverThread != nullptr && serverThread->joinable())
    {
        serverThread->join();
        log.info ("Callback server thread cleaned up");
    }

    if (! authCallback)
    {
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

    log.error ("OAuth callback error (message thread): " + redactForLog (error));
    OAuthResult failure;
    failure.errorMessage = error;

    // Called through a copy: a callback that starts the next sign-in replaces
    // authCallback while it runs.
    const auto callback = authCallback;
    callback (failure);
}

void GoogleOAuth::stopCallbackServer()
{
    stopRequested = true;

    // No listening socket is opened yet, so serverSocket stays -1 here.
    if (serverThread != nullptr && serverThread->joinable())
        serverThread->join();

    serverRunning = false;
    Logger::getInstance().info ("OAuth callback server stopped");
}
