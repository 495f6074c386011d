#pragma once

#include "TokenStore.h"

#include <chrono>
#include <optional>
#include <string>

/** The signed-in user's tokens in the current user's credential store, one
    record per provider, so a sign-in survives plug-in sessions and host
    restarts. The object keeps no record itself: every instance reads and
    writes the same credentials, and the last save for a provider wins.

    A provider's credential is "com.quillmere.oauth/oauth_token_<name>"; it
    holds the record TokenRecord.h describes.

    A record longer than one credential holds is stored in numbered parts,
    "<credential>/1", "<credential>/2", ... (or from "<credential>/17", the
    second bank), and the credential itself then holds a header, which no
    record can be mistaken for because it has no '|'. Header and parts carry
    the generation of the save that wrote them (CredentialParts.h). A save
    writes its parts where the record it replaces has none and the header
    last, so until it is whole the replaced record reads as before, and a
    save that fails on the way leaves it so.

    A store that does not answer is told from one that holds nothing
    (TokenRead): a read of the credential or of any of its parts that fails
    is failed; a header whose parts are missing or do not belong to it is
    none, marked torn. Every call answers within its bound, however many
    calls of the platform's store it makes and whether or not the store
    answers: a call that has not answered by then is failed (a read failed,
    a save or a deletion false), never a record that is gone
    (BoundedStoreCalls, which also keeps the calls of one credential in the
    order they were asked). A deletion removes every part number there can
    be, so no part of the record is left, whatever gaps earlier removals
    left.

    Any thread but the message thread: each call blocks its caller until
    the store answers or the bound ends; the session's steps call it on
    their credential's thread. Nothing throws for a refused write, a store
    that does not answer, a missing or unreadable record, or a stored number
    that does not read as one. */
class TokenStorage : public auth::TokenStore
{
public:
    /** callBound: the longest one call of this object may take. */
    explicit TokenStorage (std::chrono::milliseconds callBound = std::chrono::milliseconds (auth::credentialStoreCallBoundMs));

    /** expiresAt becomes the current time plus the result's expiresIn. */
    bool saveToken (const OAuthResult& result, OAuthProvider provider) override;

    /** The record's own provider field is returned, whichever credential held it. */
    auth::TokenRead readToken (OAuthProvider provider) override;

    bool deleteToken (OAuthProvider provider) override;

    /** Deletes the records of Google, GitHub, Discord and Microsoft, one
        after another, each within the bound. */
    void deleteAllTokens();

    /** "google", "microsoft", ...; "unknown" for a value without a name. */
    static std::string providerToString (OAuthProvider provider);

    /** The provider of an exact lower-case name; Google for anything else. */
    static OAuthProvider stringToProvider (const std::string& name);

private:
    static std::string getAccountName (OAuthProvider provider);
    static std::string serializeToken (const StoredToken& token);
    static std::optional<StoredToken> deserializeToken (const std::string& text);
    static bool writeCredential (const std::string& account, const std::string& data);
    static bool deleteCredential (const std::string& account);

    const std::chrono::milliseconds callBound;

    TokenStorage (const TokenStorage&) = delete;
    TokenStorage& operator= (const TokenStorage&) = delete;
};
