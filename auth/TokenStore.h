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

/** What a read of the store found for one provider. */
struct TokenRead
{
    enum class Answer
    {
        found,      ///< record holds the provider's record
        none,       ///< nothing is stored, or what is stored is not a record
        failed      ///< the store gave no answer: whether there is a record is not known
    };

    Answer answer = Answer::none;
    StoredToken record;     // found only

    /** With none only: the credential holds a header whose parts do not
        agree with it, as while another process saves a record in parts.
        Whoever decides by the read reads again under the credential's lock
        before taking it for none. */
    bool torn = false;

    bool found() const noexcept { return answer == Answer::found; }
    bool failed() const noexcept { return answer == Answer::failed; }
};

/** The longest one call of the credential store may take: a call that has
    not answered by then is failed (a keyring waiting for an unlock prompt,
    a store that never answers). The bound is per call of a TokenStore, not
    per call of the platform's store beneath it: TokenStorage makes several of
    those for a record in parts, and its call as a whole answers within it. */
constexpr int credentialStoreCallBoundMs = 5000;

/** Where the session code keeps one StoredToken per provider. TokenStorage is
    the real one; tests use an in-memory store. The session's steps over a
    record run on threads of their own, one at a time per provider
    (CredentialLocking), and steps of different providers at once, so a store
    is used from several threads at a time and must be safe there. Each call
    answers within credentialStoreCallBoundMs. */
class TokenStore
{
public:
    virtual ~TokenStore() = default;

    /** Stores a successful result's tokens. False for a failed result or one
        without an access token, which write nothing, or when the store
        refused. */
    virtual bool saveToken (const OAuthResult& result, OAuthProvider provider) = 0;

    /** The provider's record, none, or failed when the store did not answer. */
    virtual TokenRead readToken (OAuthProvider provider) = 0;

    /** The provider's record when one was read; nothing both when there is
        none and when the store did not answer. Only for callers to whom the
        two mean the same; whoever deletes, renews or adopts a record by what
        it found asks readToken. */
    std::optional<StoredToken> loadToken (OAuthProvider provider)
    {
        auto read = readToken (provider);
        return read.found() ? std::optional<StoredToken> (std::move (read.record)) : std::nullopt;
    }

    /** True when the provider has no record afterwards; false when the store
        refused or did not answer. */
    virtual bool deleteToken (OAuthProvider provider) = 0;
};
} // namespace auth
