#include "DiscordOAuth.h"

#include "AppDataDirectory.h"
#include "Logger.h"
#include "UnixClock.h"

DiscordOAuth::DiscordOAuth()
{
    auto& log = Logger::getInstance();
    log.info ("DiscordOAuth constructor");

    if (! loadClientSecret())
        log.warn ("Discord client secret not found");
}

DiscordOAuth::~DiscordOAuth()
{
    auto& log = Logger::getInstance();
    log.info ("DiscordOAuth destructor called");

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
    log.info ("DiscordOAuth destructor finished");
}

void DiscordOAuth::authenticate (std::function<void (const OAuthResult&)> callback)
{
    // The browser sign-in is not part of this build. The attempt fails the way a
    // browser error does: through the pending hand-over that the timer takes up
    // on a later turn of the message loop, so callers see the same order of events.
    authCallback = std::move (callback);
    {
        const std::scoped_lock lock (pendingMutex);
        pendingCode.clear();
        pendingError = "Discord sign-in is not available in this build";
        hasPendingResult = true;
    }
    startTimer (100);
}

void DiscordOAuth::refreshAccessToken (const std::string&, std::function<void (const OAuthResult&)> callback)
{
    OAuthResult failure;
    failure.errorMessage = "Token refresh failed: Discord refresh is not available in this build";
    if (callback)
        callback (failure);
}

bool DiscordOAuth::isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const
{
    return ! accessToken.empty() && expiresAt > auth::currentUnixSeconds();
}

void DiscordOAuth::timerCallback()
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

void DiscordOAuth::stopCallbackServer()
{
    stopRequested = true;

    // No listening socket is opened yet, so serverSocket stays -1 here.
    if (serverThread != nullptr && serverThread->joinable())
        serverThread->join();

    serverRunning = false;
}

bool DiscordOAuth::loadClientSecret()
{
    const auto file = getAppDataDirectory().getChildFile ("discord_client_secret.txt");
    if (! file.existsAsFile())
        return false;

    clientSecret = file.loadFileAsString().trim().toStdString();
    return ! clientSecret.empty();
}
