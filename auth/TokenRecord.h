#pragma once

#include "TokenStore.h"

#include <optional>
#include <string>

namespace auth
{
/*  The text a provider's tokens are stored as: the format tag "v2" and seven
    fields joined by '|': userId, email, accessToken, refreshToken, idToken,
    expiresAt (decimal Unix seconds), provider name. Inside a field '\' is
    written "\\" and '|' "\|". A record of seven unescaped fields without the
    tag, as earlier versions wrote them, is still read.

    Pure functions; any thread. */

std::string formatTokenRecord (const StoredToken& token);

struct ParsedTokenRecord
{
    StoredToken token;

    /** False when the expiry field held no readable number; token.expiresAt
        is then 0. */
    bool expiryReadable = true;
};

/** Nothing when the text is not a record of either form. A provider name that
    is not known reads as Google. */
std::optional<ParsedTokenRecord> parseTokenRecord (const std::string& text);

/** "google", "microsoft", ...; "unknown" for a value without a name. */
std::string providerName (OAuthProvider provider);

/** The provider of an exact lower-case name; Google for anything else. */
OAuthProvider providerFromName (const std::string& name);
} // namespace auth
