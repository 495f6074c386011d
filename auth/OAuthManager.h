#pragma once

#include "OAuthProvider.h"
#include "OAuthResult.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

/** One sign-in provider. The objects are process-wide and shared by every
    editor, so a provider runs one sign-in at a time. Message thread only. */
class OAuthManager
{
public:
    virtual ~OAuthManager() = default;

    /** Starts an interactive sign-in and returns at once. callback runs later on
        the message thread, at most once; a sign-in that is replaced by another,
        or outlived by its provider, never calls it. */
    virtual void authenticate (std::function<void (const OAuthResult&)> callback) = 0;

    /** Obtains new tokens for a stored refresh token and returns at once: the
        requests never hold the message thread. callback runs exactly once,
        later, on the message thread, never inside this call; it does not run
        if the provider is destroyed first. */
    virtual void refreshAccessToken (const std::string& refreshToken,
                                     std::function<void (const OAuthResult&)> callback) = 0;

    /** The provider's own expiry test; expiresAt is Unix time in seconds. */
    virtual bool isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const = 0;

    virtual OAuthProvider getProviderType() const = 0;

    /** "Google", "Microsoft", "GitHub" or "Discord". */
    virtual std::string getProviderName() const = 0;
};

/** Builds the provider object for google, microsoft, github or discord. Throws
    std::runtime_error for apple, facebook and any other value. */
std::unique_ptr<OAuthManager> createOAuthManager (OAuthProvider provider);
