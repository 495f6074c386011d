#pragma once

#include "OAuthProvider.h"
#include "ProcessSession.h"
#include "TokenStore.h"
#include "UnixClock.h"

#include <string>

namespace auth
{
/** What an editor takes over when it opens. */
struct RestoredSession
{
    /** A session was found: the editor skips the sign-in screen and later either
        refreshes (pendingRefresh) or starts the session with accessToken. */
    bool restored = false;

    // Filled from the first stored record found even when it turned out
    // unusable and restored is false.
    std::string email;
    std::string provider;       // lower-case name of the credential that was read
    std::string userId;
    std::string accessToken;    // empty when a refresh is pending

    bool pendingRefresh = false;
    OAuthProvider pendingRefreshProvider = OAuthProvider::google;
    std::string pendingRefreshToken;
};

/** GitHub gives the tokens of this flow a lifetime of 0: they do not expire,
    and the time of saving that its record holds as the expiry says nothing.
    A revoked one is refused by the backend. Pure. */
bool neverExpires (const StoredToken& record);

/** Whether a stored record's access token can be sent now without a refresh:
    it never expires, or it runs out more than 60 seconds from now (less would
    run out before the first requests are answered). Pure. */
bool isUsableWithoutRefresh (const StoredToken& record, std::int64_t now);

/** The restore step of a new editor. A usable process session wins and the
    store is not read, unless its known expiry is within 60 seconds of now, as
    for a stored record. Otherwise the stored records of Google, GitHub,
    Discord and Microsoft are tried in that order and the first readable one
    decides: it is adopted when it expires more than 60 seconds after now (a
    GitHub record, whose token does not expire, always), set up for a refresh
    when it has a refresh token, and otherwise deleted from the store, leaving
    the editor signed out. Message thread only. */
RestoredSession restoreSession (const ProcessSession& processSession, TokenStore& store, const UnixClock& now);
} // namespace auth
