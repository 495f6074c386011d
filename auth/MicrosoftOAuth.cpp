#include "MicrosoftOAuth.h"

#include "UnixClock.h"

MicrosoftOAuth::MicrosoftOAuth()
    : BrowserSignInProvider ("MicrosoftOAuth", false)
{
}

bool MicrosoftOAuth::isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const
{
    return ! accessToken.empty() && expiresAt > auth::currentUnixSeconds();
}
