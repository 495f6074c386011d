/*
 * Builds the token result to keep after a refresh. mergeRefreshedTokens fills what the answer left
 * empty from the stored record, and tokensOfRecord turns a stored record back into a result.
 */
#include "RefreshedTokens.h"

#include <algorithm>

namespace auth
{
OAuthResult mergeRefreshedTokens (const StoredToken& stored, const OAuthResult& refreshed)
{
    if (! refreshed.success)
        return refreshed;

    auto merged = refreshed;
    if (merged.refreshToken.empty())
        merged.refreshToken = stored.refreshToken;
    if (merged.userId.empty())
        merged.userId = stored.userId;
    if (merged.email.empty())
        merged.email = stored.email;
    return merged;
}

OAuthResult tokensOfRecord (const StoredToken& record, std::int64_t now)
{
    OAuthResult tokens;
    tokens.success = true;
    tokens.userId = record.userId;
    tokens.email = record.email;
    tokens.accessToken = record.accessToken;
    tokens.refreshToken = record.refreshToken;
    tokens.idToken = record.idToken;
    // For expiresAt 1000: at now 400, expiresIn is 600; at now 1300, it is clamped to 0 rather
    // than -300.
    tokens.expiresIn = std::max<std::int64_t> (0, record.expiresAt - now);
    return tokens;
}
} // namespace auth
