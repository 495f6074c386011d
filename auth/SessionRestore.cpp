#include "SessionRestore.h"

#include "LogRedaction.h"
#include "Logger.h"
#include "TokenStorage.h"

#include <juce_events/juce_events.h>

namespace auth
{
namespace
{
// Less than this left and the token counts as expired: it would run out before
// the session start's first requests are answered.
constexpr std::int64_t expiryMarginSeconds = 60;
} // namespace

bool neverExpires (const StoredToken& record)
{
    return record.provider == OAuthProvider::github && ! record.accessToken.empty();
}

bool isUsableWithoutRefresh (const StoredToken& record, std::int64_t now)
{
    return neverExpires (record) || (! record.accessToken.empty() && record.expiresAt > now + expiryMarginSeconds);
}

RestoredSession restoreSession (const ProcessSession& processSession, TokenStore& store, const UnixClock& now)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& log = Logger::getInstance();
    RestoredSession session;

    // An adopted token is judged like a stored one: one that runs out within
    // the margin is left to the stored credential, which can be refreshed.
    const auto processSessionExpired = processSession.expiresAt != 0
                                    && processSession.expiresAt <= now() + expiryMarginSeconds;

    if (processSession.isUsable() && processSessionExpired)
        log.info ("Process session token expired, checking stored credentials");

    if (processSession.isUsable() && ! processSessionExpired)
    {
        log.info ("Restoring session from process memory: " + capForLog (processSession.email));
        session.email = processSession.email;
        session.provider = processSession.provider;
        session.userId = processSession.userId;
        session.accessToken = processSession.accessToken;
        session.restored = true;
        return session;
    }

    for (const auto provider : { OAuthProvider::google, OAuthProvider::github,
                                 OAuthProvider::discord, OAuthProvider::microsoft })
    {
        const auto record = store.loadToken (provider);
        if (! record.has_value())
            continue;

        const auto name = TokenStorage::providerToString (provider);
        log.info ("Found Keychain token for provider: " + name + ", email: " + capForLog (record->email));

        session.email = record->email;
        session.provider = name;
        session.userId = record->userId;

        const auto currentTime = now();
        if (neverExpires (*record))
        {
            session.accessToken = record->accessToken;
            log.info ("Keychain token still valid (does not expire)");
            session.restored = true;
        }
        else if (isUsableWithoutRefresh (*record, currentTime))
        {
            session.accessToken = record->accessToken;
            log.info ("Keychain token still valid (expires in " + std::to_string (record->expiresAt - currentTime) + " seconds)");
            session.restored = true;
        }
        else if (! record->refreshToken.empty())
        {
            session.pendingRefresh = true;
            session.pendingRefreshProvider = provider;
            session.pendingRefreshToken = record->refreshToken;
            log.info ("Keychain token expired, will attempt refresh");
            session.restored = true;
        }
        else
        {
            // Deleted now, so the next editor does not find it again.
            store.deleteToken (provider);
            log.info ("Keychain token expired with no refresh token, deleted");
        }

        return session;
    }

    return session;
}
} // namespace auth
