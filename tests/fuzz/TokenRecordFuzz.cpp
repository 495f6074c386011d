// The stored credential record: any text either reads as a record or not, a
// record read re-serialises to one that reads back the same, and any token
// written reads back unchanged.

#include "FuzzCheck.h"
#include "TokenRecord.h"

#include <cstring>

namespace
{
bool sameToken (const StoredToken& a, const StoredToken& b)
{
    return a.userId == b.userId && a.email == b.email && a.accessToken == b.accessToken
        && a.refreshToken == b.refreshToken && a.idToken == b.idToken && a.expiresAt == b.expiresAt
        && a.provider == b.provider;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (const auto parsed = auth::parseTokenRecord (fuzz::textOf (data, size)))
    {
        const auto again = auth::parseTokenRecord (auth::formatTokenRecord (parsed->token));
        fuzz::require (again.has_value(), "a record read re-serialises to a readable one");
        fuzz::require (sameToken (again->token, parsed->token), "a record read re-serialises to an equal one");
        fuzz::require (again->expiryReadable, "a written expiry is readable");
    }

    // Any fields, written and read back.
    fuzz::InputReader input (data, size);
    StoredToken token;
    token.provider = static_cast<OAuthProvider> (input.byte() % 6);
    std::uint64_t expiry = 0;
    for (int i = 0; i < 8; ++i)
        expiry = (expiry << 8) | input.byte();
    std::memcpy (&token.expiresAt, &expiry, sizeof (expiry));
    token.userId = input.until ('\0');
    token.email = input.until ('\0');
    token.accessToken = input.until ('\0');
    token.refreshToken = input.until ('\0');
    token.idToken = input.rest();

    const auto written = auth::parseTokenRecord (auth::formatTokenRecord (token));
    fuzz::require (written.has_value() && sameToken (written->token, token), "a written token reads back unchanged");
    return 0;
}
