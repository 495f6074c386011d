#include "DiscordOAuth.h"

#include "AppDataDirectory.h"
#include "Logger.h"
#include "UnixClock.h"

DiscordOAuth::DiscordOAuth()
    : BrowserSignInProvider ("DiscordOAuth", false)
{
    if (! loadClientSecret())
        Logger::getInstance().warn ("Discord client secret not found");
}

bool DiscordOAuth::isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const
{
    return ! accessToken.empty() && expiresAt > auth::currentUnixSeconds();
}

bool DiscordOAuth::loadClientSecret()
{
    const auto file = getAppDataDirectory().getChildFile ("discord_client_secret.txt");
    if (! file.existsAsFile())
        return false;

    clientSecret = file.loadFileAsString().trim().toStdString();
    return ! clientSecret.empty();
}

std::string DiscordOAuth::getClientId() const
{
    // The application registration that accepts the loopback redirect.
    return "1000000000000000001";
}
