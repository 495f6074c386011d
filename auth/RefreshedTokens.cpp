#include "RefreshedTokens.h"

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
} // namespace auth
