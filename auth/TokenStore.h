#pragma once

#include "OAuthProvider.h"
#include "OAuthResult.h"

#include <cstdint>
#include <optional>
#include <string>

/** The tokens kept for one provider between sessions. */
struct StoredToken
{
    std::string userId;
    std::string email;
    std::string accessToken;
    std::string refreshToken;   // empty when the provider issued none
    std::string idToken;        // empty when none
    std::int64_t expiresAt = 0; // Unix time in seconds
    OAuthProvider provider = OAuthProvider::google;
};

namespace auth
{
/** The record a successful result is kept as: its tokens and user, expiring
    expiresIn seconds after now (capped at the ends of the range). */
StoredToken storedTokenOf (const OAuthResult& result, OAuthProvider provider, std::int64_t now);

/** Where the session code keeps one StoredToken per provider. TokenStorage is
    the real one; tests use an in-memory store. Message thread only. */
class TokenStore
{
public:
    virtual ~TokenStore() = default;

    /** Stores a successful result's tokens. False for a failed result or one
        without an access token, which write nothing, or when the store
        refused. */
    virtual bool saveToken (const OAuthResult& result, OAuthProvider provider) = 0;

    /** The provider's record, or nothing when there is none or it is unreadable. */
    virtual std::optional<StoredToken> loadToken (OAuthProvider provider) = 0;

    /** True when the provider has no record afterwards. */
    virtual bool deleteToken (OAuthProvider provider) = 0;
};
} // namespace auth
