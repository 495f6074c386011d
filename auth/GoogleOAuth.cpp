#include "GoogleOAuth.h"

#include "Logger.h"
#include "UnixClock.h"

namespace
{
// The application registration that accepts the loopback redirect.
constexpr const char* googleClientId = "000000000000-quillmerelocalstandin00000000000.apps.googleusercontent.com";
} // namespace

GoogleOAuth::GoogleOAuth()
    : BrowserSignInProvider ("GoogleOAuth", true)
{
    clientId = googleClientId;
    Logger::getInstance().info ("Google OAuth: token exchange via backend (secrets server-side)");
}

bool GoogleOAuth::isTokenValid (const std::string&, std::int64_t expiresAt) const
{
    return expiresAt > auth::currentUnixSeconds() + 300;
}
