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

std::string MicrosoftOAuth::getClientId() const
{
    // The application registration that accepts the loopback redirect.
    return "00000000-0000-4000-8000-00000000a11c";
}
