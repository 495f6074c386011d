#pragma once

#include "OAuthResult.h"
#include "TokenStore.h"

#include <cstdint>

namespace auth
{
/** The record to store after a successful refresh. A refresh answer carries
    new tokens but not again what the provider gave only at sign-in: the
    refresh token (when it does not rotate it), the user id and the e-mail
    address. Those are kept from the stored record wherever the answer left
    them empty. A failed refresh is returned as it is. Pure. */
OAuthResult mergeRefreshedTokens (const StoredToken& stored, const OAuthResult& refreshed);

/** The tokens a stored record holds, as a successful refresh would give
    them: expiresIn counts from now (never below 0). Pure. */
OAuthResult tokensOfRecord (const StoredToken& record, std::int64_t now);
} // namespace auth
