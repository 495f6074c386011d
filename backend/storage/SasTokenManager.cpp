/*
 * Caches storage grants (SAS URLs with prefixes) by scope, permission and project id, and by blob
 * path for blob grants, and fetches missing or nearly expired ones from the backend, answering
 * through callbacks. The cache, a destroyed flag, the identity whose grants it holds and a
 * generation counter live in Shared, which every fetch's completion holds by shared_ptr, so an
 * answer arriving after destruction or after a clear is not stored. The getters and preload first
 * adopt the caller's user (another user empties the cache), then serve a valid entry at once or
 * start a fetch. The text overloads parse their strings and call the typed ones.
 */
#include "SasTokenManager.h"
#include "UtcTime.h"

#include <UserRequests.h>

#include <LogRedaction.h>
#include <Logger.h>

#include <chrono>
#include <cstdio>
#include <optional>

namespace
{
// Time is kept in ticks of 100 ns, 10,000,000 to a second, in the clock, in expiries and in
// parseIsoTimestamp's result.
constexpr std::int64_t ticksPerSecond = 10000000;

// The default clock: system time since the epoch in those ticks, so one second later reads
// 10,000,000 higher.
std::int64_t systemNowTicks()
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, ticksPerSecond>>;
    return std::chrono::duration_cast<Ticks> (std::chrono::system_clock::now().time_since_epoch()).count();
}

Logger& log() { return Logger::getInstance(); }

// Builds the same text makeCacheKey does, "<scope>:<read|write>" with ":<projectId>" only when
// there is one, so both string and typed members find the same entry.
std::string containerKey (const ScopeKey& scope, GrantPermission permission)
{
    return SasTokenManager::makeCacheKey (scope.wireName(), wireNameOf (permission), scope.projectId);
}

// Prefixed with "blob:" and always ending in ":" plus the project id, even an empty one. The blob
// path sits in the middle.
std::string blobKey (const ScopeKey& scope, GrantPermission permission, const std::string& blobPath)
{
    return "blob:" + std::string (scope.wireName()) + ":" + wireNameOf (permission) + ":" + blobPath + ":" + scope.projectId;
}

/** A project's grant is asked for with its id: without one no grant is. */
bool namesAGrant (const ScopeKey& scope)
{
    // The getters answer onError with refusedText when this is false, while preload just returns.
    if (scope.isProject() && scope.projectId.empty())
    {
        log().warn ("SasTokenManager: a project scope without a project id asks for no grant");
        return false;
    }
    return true;
}

/** The scope and permission a string member's texts name. */
struct TextGrant
{
    ScopeKey scope;
    GrantPermission permission;
};

// Both texts must be readable; otherwise a warning is logged and nothing is answered.
std::optional<TextGrant> readTexts (const std::string& scope, const std::string& permissions, const std::string& projectId)
{
    const auto key = ScopeKey::fromWireName (scope, projectId);
    const auto permission = grantPermissionFrom (permissions);
    if (key && permission)
        return TextGrant { *key, *permission };

    log().warn ("SasTokenManager: no grant for scope " + capForLog (scope) + (projectId.empty() ? " without a project id" : "")
                + " and permissions " + capForLog (permissions));
    return std::nullopt;
}

// The error text given to onError when texts or a scope cannot name a grant.
const char* const refusedText = "No storage grant for that scope and permission";
} // namespace

// Everything a fetch in flight needs, so that its completion never reaches
// into a destroyed manager.
struct SasTokenManager::Shared
{
    // The destructor clears this flag, and each completion checks it before touching the cache.
    std::atomic<bool> alive { true };
    std::mutex cacheMutex;
    // Container keys and blob keys share this one map and the one mutex.
    std::map<std::string, CachedSasToken> cache;

    // Whose grants the cache holds, and a count that moves on every clear, so
    // that a fetch begun before a clear knows its grant no longer belongs in
    // the cache. A renewed token is the same user: the grants stay.
    std::weak_ptr<backend::SignedInUser> identity;
    // Read under cacheMutex when a fetch begins, and compared again in storeIfCurrent.
    std::uint64_t generation = 0;

    /** Under cacheMutex: stores the grant when nothing was cleared since the fetch began. */
    bool storeIfCurrent (std::uint64_t fetchGeneration, const std::string& key, CachedSasToken entry)
    {
        // For example, a fetch begun at generation 3, followed by a clearAll that moves it to 4,
        // is not stored when its answer arrives; the caller still delivers it.
        if (fetchGeneration != generation)
            return false;
        cache.insert_or_assign (key, std::move (entry));
        return true;
    }
};

bool CachedSasToken::isExpiringSoon (int margin, std::int64_t now) const noexcept
{
    // The margin is in minutes: 5 gives 5 × 60 × 10,000,000 = 3,000,000,000 ticks, so the grant
    // counts as expiring within the last 5 minutes. The cast makes that product 64-bit.
    return now >= expiry - (std::int64_t) margin * 60 * ticksPerSecond;
}

// An empty clock is replaced by the system clock. Completions take a copy of the clock, so they
// never reach into this manager.
SasTokenManager::SasTokenManager (std::shared_ptr<BackendClient> client, Clock c)
    : backend (std::move (client)),
      clock (c ? std::move (c) : Clock (&systemNowTicks)),
      shared (std::make_shared<Shared>())
{
    log().info ("SasTokenManager initialized");
}

SasTokenManager::~SasTokenManager()
{
    // alive is cleared first, so a completion arriving from now on sees the flag. clearAll then
    // also moves the generation on.
    shared->alive.exchange (false);
    clearAll();
}

std::string SasTokenManager::makeCacheKey (const std::string& scope, const std::string& permissions,
                                           const std::string& projectId)
{
    // For example, scope "x" with permission "write" gives "x:write" without a project id and
    // "x:write:p1" with project id "p1".
    auto key = scope + ":" + permissions;
    if (! projectId.empty())
        key += ":" + projectId;
    return key;
}

bool SasTokenManager::isValid (const CachedSasToken& entry) const
{
    const auto now = clock();
    // A grant is served only while now is before its expiry and outside the margin that
    // marginMinutes sets.
    return now < entry.expiry && ! entry.isExpiringSoon (marginMinutes, now);
}

// Compares user objects by pointer. The same object keeps its grants, while any other object, or
// one whose holder has expired, empties the cache and moves the generation on. The change is
// logged only when something was actually held.
void SasTokenManager::adoptIdentity (const backend::UserRef& user)
{
    bool changed = false;
    {
        const std::scoped_lock lock (shared->cacheMutex);
        const auto holder = shared->identity.lock();
        if (holder != user)
        {
            changed = holder != nullptr || ! shared->cache.empty();
            shared->cache.clear();
            shared->identity = user;
            ++shared->generation;
        }
    }
    if (changed)
        log().info ("SasTokenManager: credentials changed, cached grants dropped");
}

// pairUser is reused while the provider and token match, so adoptIdentity sees the same object and
// the cache survives. A new token makes a new object, which empties the cache.
backend::UserRef SasTokenManager::userFor (const std::string& provider, const std::string& accessToken)
{
    if (pairUser == nullptr || pairUser->getProvider() != provider || pairUser->getAccessToken() != accessToken)
        pairUser = std::make_shared<backend::SignedInUser> (provider, std::string(), std::string(), accessToken);
    return pairUser;
}

//==============================================================================
void SasTokenManager::getSasToken (const backend::UserRef& user, const ScopeKey& scope, GrantPermission permission,
                                   SuccessCallback onSuccess, ErrorCallback onError)
{
    // A signed-out user gets neither callback.
    if (! backend::isSignedIn (user))
        return;

    if (! namesAGrant (scope))
        return onError (refusedText);

    // The identity is adopted before the lookup, so a previous user's grants are never served.
    adoptIdentity (user);
    const auto key = containerKey (scope, permission);

    std::optional<CachedSasToken> hit;
    {
        const std::scoped_lock lock (shared->cacheMutex);
        // A grant found stale is erased under the lock, and the fetch below replaces it.
        if (auto it = shared->cache.find (key); it != shared->cache.end())
        {
            if (isValid (it->second))
            {
                hit = it->second;
            }
            else
            {
                log().info ("Cached SAS token expired or expiring soon, refreshing: " + capForLog (key));
                shared->cache.erase (it);
            }
        }
    }

    // The callback runs after the lock is released, so it may call back into the manager without
    // deadlocking on the non-recursive cacheMutex.
    if (hit)
    {
        log().info ("Using cached SAS token for " + capForLog (key));
        onSuccess (hit->sasUrl, hit->prefix);
        return;
    }

    log().info ("Fetching new SAS token for " + capForLog (key));
    fetchSasToken (user, scope, permission, std::move (onSuccess), std::move (onError));
}

void SasTokenManager::fetchSasToken (const backend::UserRef& user, const ScopeKey& scope, GrantPermission permission,
                                     SuccessCallback onSuccess, ErrorCallback onError)
{
    // The generation is read before the request goes out, so any clear during the request keeps
    // its answer out of the cache.
    std::uint64_t generation = 0;
    {
        const std::scoped_lock lock (shared->cacheMutex);
        generation = shared->generation;
    }

    // Captures the shared state, not this, along with the clock, the key and the user, so the
    // completion stays usable after the manager is destroyed.
    auto completion = [state = shared, clock = clock, key = containerKey (scope, permission),
                       generation, user, onSuccess = std::move (onSuccess)] (const BackendClient::SasTokenResponse& response)
    {
        // If the user signed out meanwhile, the answer is dropped and onSuccess is not called.
        if (! user->isSignedIn())
            return;

        // Not ifAlive: the flag lives in the shared state, and a late answer is logged.
        if (! state->alive.load())
        {
            log().warn ("SasTokenManager destroyed before SAS token response arrived, ignoring");
            return;
        }

        // An expiry that cannot be parsed becomes one hour from now; see parseIsoTimestamp.
        CachedSasToken entry { response.sasUrl, response.prefix, response.containerName, response.permissions,
                               parseIsoTimestamp (response.expiresAt, clock()) };
        bool stored = false;
        {
            const std::scoped_lock lock (state->cacheMutex);
            stored = state->storeIfCurrent (generation, key, std::move (entry));
        }

        if (stored)
            log().info ("SAS token cached successfully for " + capForLog (key) + ", expires at: " + redactForLog (capForLog (response.expiresAt)));
        else
            log().info ("SAS token for " + capForLog (key) + " arrived after the cache was cleared; delivered, not cached");

        // The grant is delivered whether or not it was stored.
        onSuccess (response.sasUrl, response.prefix);
    };

    auto failure = [onError = std::move (onError)] (const BackendClient::ErrorResponse& error)
    {
        log().error ("Failed to fetch SAS token: " + redactForLog (capForLog (error.message)));
        onError (error.message);
    };

    // sendAs provides the provider and token. The empty last argument asks for a container grant
    // rather than a blob one.
    backend::sendAs (user, [client = backend, scope, permission, completion = std::move (completion)]
                           (const std::string& provider, const std::string& token, backend::ErrorHandler onError)
    {
        client->getSasToken (provider, token, scope.wireName(), wireNameOf (permission), scope.projectId,
                             completion, std::move (onError), {});
    }, std::move (failure));
}

void SasTokenManager::getBlobSasToken (const backend::UserRef& user, const ScopeKey& scope, GrantPermission permission,
                                       const std::string& blobPath, SuccessCallback onSuccess, ErrorCallback onError)
{
    if (! backend::isSignedIn (user))
        return;

    if (! namesAGrant (scope))
        return onError (refusedText);

    adoptIdentity (user);
    const auto key = blobKey (scope, permission, blobPath);

    std::optional<CachedSasToken> hit;
    // Here the generation is read in the same lock as the lookup, so a clear between a miss and
    // the fetch also keeps the answer out of the cache.
    std::uint64_t generation = 0;
    {
        const std::scoped_lock lock (shared->cacheMutex);
        if (auto it = shared->cache.find (key); it != shared->cache.end())
        {
            if (isValid (it->second))
                hit = it->second;
            else
                shared->cache.erase (it);
        }
        generation = shared->generation;
    }

    if (hit)
    {
        log().info ("Using cached blob SAS token for: " + capForLog (blobPath));
        onSuccess (hit->sasUrl, hit->prefix);
        return;
    }

    log().info ("Fetching blob-level SAS token for: " + capForLog (blobPath));

    auto completion = [state = shared, clock = clock, key, generation, user,
                       onSuccess = std::move (onSuccess)] (const BackendClient::SasTokenResponse& response)
    {
        if (! user->isSignedIn())
            return;

        // Not ifAlive: the flag lives in the shared state, and a late answer is logged.
        if (! state->alive.load())
        {
            log().warn ("SasTokenManager destroyed before blob SAS token response arrived, ignoring");
            return;
        }

        log().info ("Blob-level SAS token received, expires at: " + redactForLog (capForLog (response.expiresAt)));
        CachedSasToken entry { response.sasUrl, response.prefix, response.containerName, response.permissions,
                               parseIsoTimestamp (response.expiresAt, clock()) };
        {
            const std::scoped_lock lock (state->cacheMutex);
            // If two fetches for one key are in flight, the later answer to arrive replaces the
            // earlier one. The result is delivered whether or not it was stored.
            state->storeIfCurrent (generation, key, std::move (entry));
        }
        onSuccess (response.sasUrl, response.prefix);
    };

    auto failure = [onError = std::move (onError)] (const BackendClient::ErrorResponse& error)
    {
        log().error ("Failed to fetch blob-level SAS token: " + redactForLog (capForLog (error.message)));
        onError (error.message);
    };

    backend::sendAs (user, [client = backend, scope, permission, blobPath, completion = std::move (completion)]
                           (const std::string& provider, const std::string& token, backend::ErrorHandler onError)
    {
        // Passing blobPath makes this a blob-level grant request.
        client->getSasToken (provider, token, scope.wireName(), wireNameOf (permission), scope.projectId,
                             completion, std::move (onError), blobPath);
    }, std::move (failure));
}

//==============================================================================
bool SasTokenManager::tryGetCachedSasToken (const ScopeKey& scope, GrantPermission permission,
                                            std::string& sasUrl, std::string& prefix)
{
    // A lookup only: it adopts no identity, starts no fetch and leaves stale entries in place. It
    // answers false, with the outputs untouched, on a miss or a stale grant.
    const auto key = containerKey (scope, permission);
    const std::scoped_lock lock (shared->cacheMutex);

    const auto it = shared->cache.find (key);
    if (it == shared->cache.end() || ! isValid (it->second))
        return false;

    sasUrl = it->second.sasUrl;
    prefix = it->second.prefix;
    return true;
}

// Fetches only when no valid grant is cached. The empty success callback relies on the completion
// filling the cache, and a failure is only logged.
void SasTokenManager::preload (const backend::UserRef& user, const ScopeKey& scope, GrantPermission permission)
{
    if (! backend::isSignedIn (user) || ! namesAGrant (scope))
        return;

    adoptIdentity (user);
    const auto key = containerKey (scope, permission);
    {
        const std::scoped_lock lock (shared->cacheMutex);
        if (auto it = shared->cache.find (key); it != shared->cache.end() && isValid (it->second))
            return;
    }

    log().info ("Preloading SAS token for " + capForLog (key));
    fetchSasToken (user, scope, permission,
                   [] (const std::string&, const std::string&) {},
                   [key] (const std::string& message)
                   {
                       log().warn ("SAS preload failed for " + capForLog (key) + ": " + redactForLog (capForLog (message)));
                   });
}

void SasTokenManager::invalidate (const ScopeKey& scope, GrantPermission permission)
{
    // Drops only the container grant; blob grants of the same scope stay cached.
    const auto key = containerKey (scope, permission);
    const std::scoped_lock lock (shared->cacheMutex);

    if (auto it = shared->cache.find (key); it != shared->cache.end())
    {
        log().info ("Manually invalidating SAS token: " + capForLog (key));
        shared->cache.erase (it);
    }
}

void SasTokenManager::invalidateBlob (const ScopeKey& scope, GrantPermission permission, const std::string& blobPath)
{
    const std::scoped_lock lock (shared->cacheMutex);
    if (auto it = shared->cache.find (blobKey (scope, permission, blobPath)); it != shared->cache.end())
    {
        // Only the scope is logged, not the blob path.
        log().info ("Dropping a refused blob grant of scope " + std::string (scope.wireName()));
        shared->cache.erase (it);
    }
}

void SasTokenManager::clearAll()
{
    log().info ("Clearing all cached SAS tokens");
    const std::scoped_lock lock (shared->cacheMutex);
    shared->cache.clear();
    shared->identity.reset();
    // The identity is reset and the generation moved on, so no fetch begun before this can store
    // its grant.
    ++shared->generation;
}

//==============================================================================
// The members by text: each reads its texts and does what the typed one does.

void SasTokenManager::getSasToken (const backend::UserRef& user, const std::string& scope, const std::string& permissions,
                                   const std::string& projectId, SuccessCallback onSuccess, ErrorCallback onError)
{
    // Unreadable texts get refusedText only for a signed-in user, as in the typed member, which
    // answers a signed-out user with nothing.
    if (const auto grant = readTexts (scope, permissions, projectId))
        getSasToken (user, grant->scope, grant->permission, std::move (onSuccess), std::move (onError));
    else if (backend::isSignedIn (user))
        onError (refusedText);
}

void SasTokenManager::getSasToken (const std::string& provider, const std::string& accessToken,
                                   const std::string& scope, const std::string& permissions,
                                   const std::string& projectId, SuccessCallback onSuccess, ErrorCallback onError)
{
    // Goes through userFor, so repeated calls with one provider and token keep one user and its
    // cached grants.
    getSasToken (userFor (provider, accessToken), scope, permissions, projectId, std::move (onSuccess), std::move (onError));
}

void SasTokenManager::getBlobSasToken (const backend::UserRef& user,
                                       const std::string& scope, const std::string& permissions,
                                       const std::string& blobPath, const std::string& projectId,
                                       SuccessCallback onSuccess, ErrorCallback onError)
{
    if (const auto grant = readTexts (scope, permissions, projectId))
        getBlobSasToken (user, grant->scope, grant->permission, blobPath, std::move (onSuccess), std::move (onError));
    else if (backend::isSignedIn (user))
        onError (refusedText);
}

bool SasTokenManager::tryGetCachedSasToken (const std::string& scope, const std::string& permissions,
                                            std::string& sasUrl, std::string& prefix, const std::string& projectId)
{
    const auto grant = readTexts (scope, permissions, projectId);
    // Answers false when the texts name no grant.
    return grant && tryGetCachedSasToken (grant->scope, grant->permission, sasUrl, prefix);
}

void SasTokenManager::preload (const backend::UserRef& user,
                               const std::string& scope, const std::string& permissions, const std::string& projectId)
{
    if (const auto grant = readTexts (scope, permissions, projectId))
        preload (user, grant->scope, grant->permission);
}

void SasTokenManager::invalidate (const std::string& scope, const std::string& permissions, const std::string& projectId)
{
    if (const auto grant = readTexts (scope, permissions, projectId))
        invalidate (grant->scope, grant->permission);
}

void SasTokenManager::invalidateBlob (const std::string& scope, const std::string& permissions,
                                      const std::string& blobPath, const std::string& projectId)
{
    if (const auto grant = readTexts (scope, permissions, projectId))
        invalidateBlob (grant->scope, grant->permission, blobPath);
}

//==============================================================================
std::int64_t SasTokenManager::parseIsoTimestamp (const std::string& text, std::int64_t now)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char t = 0;
    // Reads year-month-day, 'T' and hour:minute:second. Whatever follows, such as a fraction or a
    // zone, is ignored. A second of 60 is allowed, and the day is checked only against 1 to 31.
    const bool read = std::sscanf (text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d",
                                   &year, &month, &day, &t, &hour, &minute, &second) == 7
                   && t == 'T'
                   && month >= 1 && month <= 12 && day >= 1 && day <= 31
                   && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 60;

    if (! read)
    {
        log().warn ("Failed to parse ISO timestamp: " + redactForLog (capForLog (text)));
        // An unreadable expiry becomes one hour from now: 3600 × 10,000,000 ticks after the
        // clock's reading.
        return now + 3600 * ticksPerSecond;
    }

    // The seconds from utcSecondsSinceEpoch are turned into ticks.
    return storage::utcSecondsSinceEpoch (year, month, day, hour, minute, second) * ticksPerSecond;
}
