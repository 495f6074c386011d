/*
 * Decides how an editor's session starts: from the token the process already holds, from one
 * provider's stored record, or with nobody signed in. restoreSession tries the process session
 * first. When its token is about to run out, only that user's stored record is read; otherwise
 * each provider's record is read in turn until one gives a decision. judgeRecord decides without
 * touching the store, and restoreFromRecord deletes the dead records it marks.
 */
#include "SessionRestore.h"

#include "LogRedaction.h"
#include "Logger.h"
#include "TokenStorage.h"

namespace auth
{
namespace
{
// Less than this left and the token counts as expired: it would run out before
// the session start's first requests are answered.
constexpr std::int64_t expiryMarginSeconds = 60;
} // namespace

// Any non-empty GitHub access token counts as valid, whatever its expiresAt.
bool neverExpires (const StoredToken& record)
{
    return record.provider == OAuthProvider::github && ! record.accessToken.empty();
}

// With the 60-second margin, a record expiring at now + 90 is usable, while one at now + 60 is not
// and goes to refresh.
bool isUsableWithoutRefresh (const StoredToken& record, std::int64_t now)
{
    return neverExpires (record) || (! record.accessToken.empty() && record.expiresAt > now + expiryMarginSeconds);
}

// GitHub sessions carry 0, which restoreFromProcess reads as no expiry and never judges expired.
std::int64_t processSessionExpiry (OAuthProvider provider, std::int64_t expiresAt)
{
    return provider == OAuthProvider::github ? 0 : expiresAt;
}

ProcessRestore restoreFromProcess (const ProcessSession& processSession, std::int64_t now)
{
    // An unusable process session gives neither a session nor an expected user, so every
    // provider's record is read.
    if (! processSession.isUsable())
        return {};

    // An adopted token is judged like a stored one: one that runs out within
    // the margin is left to the stored credential, which can be refreshed,
    // but only to that user's: the process session says who is signed in
    // here, and nobody else's record may stand in for them.
    if (processSession.expiresAt != 0 && processSession.expiresAt <= now + expiryMarginSeconds)
    {
        Logger::getInstance().info ("Process session token expired, checking the stored credential of its user");
        return { std::nullopt,
                 ExpectedUser { TokenStorage::stringToProvider (processSession.provider), processSession.userId } };
    }

    Logger::getInstance().info ("Restoring session from process memory: " + capForLog (processSession.email));
    RestoredSession session;
    session.email = processSession.email;
    session.provider = processSession.provider;
    session.userId = processSession.userId;
    session.accessToken = processSession.accessToken;
    session.expiresAt = processSession.expiresAt;
    session.restored = true;
    return { session, std::nullopt };
}

// With a known user only that user's provider is read; otherwise this order decides which record
// wins when several are stored.
std::vector<OAuthProvider> providersToRead (const std::optional<ExpectedUser>& expected)
{
    if (expected.has_value())
        return { expected->provider };

    return { OAuthProvider::google, OAuthProvider::github, OAuthProvider::discord, OAuthProvider::microsoft };
}

RestoredSession restoreSession (const ProcessSession& processSession, TokenStore& store, const UnixClock& now,
                                const std::function<bool (OAuthProvider, const std::function<void()>&)>& ifUnlocked)
{
    const auto currentTime = now();
    auto fromProcess = restoreFromProcess (processSession, currentTime);
    if (fromProcess.session.has_value())
        return *fromProcess.session;

    return restoreFromStore (store, currentTime, fromProcess.expected, ifUnlocked);
}

RestoredSession restoreFromStore (TokenStore& store, std::int64_t now, const std::optional<ExpectedUser>& expected,
                                  const std::function<bool (OAuthProvider, const std::function<void()>&)>& ifUnlocked)
{
    // The first record that gives a decision ends the search. A provider with no record and no
    // expected user gives none, and the next provider is read.
    for (const auto provider : providersToRead (expected))
        if (auto decided = restoreFromRecord (store, provider, now, expected, ifUnlocked))
            return *decided;

    return {};
}

std::optional<RestoredSession> restoreFromRecord (TokenStore& store, OAuthProvider provider, std::int64_t now,
                                                  const std::optional<ExpectedUser>& expected,
                                                  const std::function<bool (OAuthProvider, const std::function<void()>&)>& ifUnlocked)
{
    const auto read = store.readToken (provider);
    const auto verdict = judgeRecord (read, provider, now, expected);

    // Deleted only when nobody else works on it now: a record another editor
    // or process is working on (a refresh under way) is left to it.
    if (verdict.deleteDead)
    {
        const auto remove = [&] { deleteDeadRecord (store, provider, read.record, verdict); };
        // Without ifUnlocked, the dead record is deleted at once. With it, deletion is left to
        // ifUnlocked, and a false answer is logged as the record being in use.
        if (! ifUnlocked)
            remove();
        else if (! ifUnlocked (provider, remove))
            Logger::getInstance().info ("Keychain token for provider: " + TokenStorage::providerToString (provider)
                                        + " is in use by another editor or process, left as it is");
    }
    return verdict.decided;
}

void deleteDeadRecord (TokenStore& store, OAuthProvider provider, const StoredToken& dead, const RecordVerdict& verdict)
{
    auto& log = Logger::getInstance();
    const auto again = store.readToken (provider);
    // A record whose user, access token or refresh token differs from the one judged was rewritten
    // meanwhile and is kept. A record that is gone on this read is not compared, and the delete is
    // still tried.
    if (again.found() && (again.record.userId != dead.userId || again.record.accessToken != dead.accessToken
                          || again.record.refreshToken != dead.refreshToken))
    {
        log.info ("Keychain token for provider: " + TokenStorage::providerToString (provider) + " changed meanwhile, left as it is");
        return;
    }
    if (store.deleteToken (provider))
        log.info (verdict.deadLine);
    else
        log.error (verdict.deadFailedLine);
}

RecordVerdict judgeRecord (const TokenRead& read, OAuthProvider provider, std::int64_t now,
                           const std::optional<ExpectedUser>& expected)
{
    auto& log = Logger::getInstance();
    RecordVerdict verdict;
    RestoredSession session;

    const auto name = TokenStorage::providerToString (provider);

    // An unreadable store ends the search with nobody signed in rather than trying the next
    // provider.
    if (read.failed())
    {
        log.warn ("Keychain token for provider: " + name + " could not be read, showing login screen");
        verdict.decided = session;
        return verdict;
    }

    if (! read.found())
    {
        // An empty verdict lets restoreFromStore go on to the next provider. With an expected
        // user, only this provider was listed, so the search ends.
        if (! expected.has_value())
            return verdict;

        log.info ("Keychain token for provider: " + name + " is gone, showing login screen");
        verdict.decided = session;
        return verdict;
    }

    const auto& record = read.record;
    // A record without a user id passes this check and is caught below as one to delete.
    if (expected.has_value() && ! record.userId.empty() && record.userId != expected->userId)
    {
        log.info ("Keychain token for provider: " + name + " is another user's, showing login screen");
        verdict.decided = session;
        return verdict;
    }

    log.info ("Found Keychain token for provider: " + name + ", email: " + capForLog (record.email));

    if (record.userId.empty())
    {
        // Deleted now, as a dead record is: nothing could tell whose it is.
        verdict.deleteDead = true;
        verdict.deadLine = "Keychain token without a user id, deleted";
        verdict.deadFailedLine = "Keychain token without a user id could not be deleted";
        verdict.decided = session;
        return verdict;
    }

    session.email = record.email;
    session.provider = name;
    session.userId = record.userId;
    session.refreshToken = record.refreshToken;
    session.expiresAt = processSessionExpiry (provider, record.expiresAt);

    // Order matters: a GitHub record with a token is restored even with a past expiresAt. A record
    // that is neither lasting nor fresh goes to refresh, or is deleted when it has no refresh
    // token.
    if (neverExpires (record))
    {
        session.accessToken = record.accessToken;
        log.info ("Keychain token still valid (does not expire)");
        session.restored = true;
    }
    else if (isUsableWithoutRefresh (record, now))
    {
        session.accessToken = record.accessToken;
        log.info ("Keychain token still valid (expires in " + std::to_string (record.expiresAt - now) + " seconds)");
        session.restored = true;
    }
    else if (! record.refreshToken.empty())
    {
        // The refresh is not run here; the session only carries the provider and the refresh token
        // for it.
        session.pendingRefresh = true;
        session.pendingRefreshProvider = provider;
        session.pendingRefreshToken = record.refreshToken;
        log.info ("Keychain token expired, will attempt refresh");
        session.restored = true;
    }
    else
    {
        // Deleted now, so the next editor does not find it again.
        verdict.deleteDead = true;
        verdict.deadLine = "Keychain token expired with no refresh token, deleted";
        verdict.deadFailedLine = "Keychain token expired with no refresh token, and could not be deleted";
    }

    // In the delete case, the session still holds the record's user and e-mail, but no access
    // token, and restored stays false.
    verdict.decided = session;
    return verdict;
}
} // namespace auth
