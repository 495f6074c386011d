#include "SasTokenManager.h"
#include "UtcTime.h"

#include <UserRequests.h>

#include <LogRedaction.h>
#include <Logger.h>

#include <chrono>
#include <cstdio>

namespace
{
constexpr std::int64_t ticksPerSecond = 10000000;

std::int64_t systemNowTicks()
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, ticksPerSecond>>;
    return std::chrono::duration_cast<Ticks> (std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string blobKey (const std::string& scope, const std::string& permissions,
                     const std::string& blobPath, const std::string& projectId)
{
    return "blob:" + scope + ":" + permissions + ":" + blobPath + ":" + projectId;
}

Logger& log() { return Logger::getInstance(); }
} // namespace

// Everything a fetch in flight needs, so that its completion never reaches
// into a destroyed manager.
struct SasTokenManager::Shared
{
    std::atomic<bool> alive { true };
    std::mutex cacheMutex;
    std::map<std::string, CachedSasToken> cache;

    // Whose grants the cache holds, and a count that moves on every clear, so
    // that a fetch begun before a clear knows its grant no longer belongs in
    // the cache. A renewed token is the same user: the grants stay.
    std::weak_ptr<backend::SignedInUser> identity;
    std::uint64_t generation = 0;

    /** Under cacheMutex: stores the grant when nothing was cleared since the fetch began. */
    bool storeIfCurrent (std::uint64_t fetchGeneration, const std::string& key, CachedSasToken entry)
    {
        if (fetchGeneration != generation)
            return false;
        cache.insert_or_assign (key, std::move (entry));
        return true;
    }
};

bool CachedSasToken::isExpiringSoon (int margin, std::int64_t now) const noexcept
{
    return now >= expiry - (std::int64_t) margin * 60 * ticksPerSecond;
}

SasTokenManager::SasTokenManager (std::shared_ptr<BackendClient> client, Clock c)
    : backend (std::move (client)),
      clock (c ? std::move (c) : Clock (&systemNowTicks)),
      shared (std::make_shared<Shared>())
{
    log().info ("SasTokenManager initialized");
}

SasTokenManager::~SasTokenManager()
{
    shared->alive.exchange (false);
    clearAll();
}

std::string SasTokenManager::makeCacheKey (const std::string& scope, const std::string& permissions,
                                           const std::string& projectId)
{
    auto key = scope + ":" + permissions;
    if (! projectId.empty())
        key += ":" + projectId;
    return key;
}

bool SasTokenManager::isValid (const CachedSasToken& entry) const
{
    const auto now = clock();
    return now < entry.expiry && ! entry.isExpiringSoon (marginMinutes, now);
}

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

backend::UserRef SasTokenManager::userFor (const std::string& provider, const std::string& accessToken)
{
    if (pairUser == nullptr || pairUser->getProvider() != provider || pairUser->getAccessToken() != accessToken)
        pairUser = std::make_shared<backend::SignedInUser> (provider, std::string(), std::string(), accessToken);
    return pairUser;
}

//==============================================================================
void SasTokenManager::getSasToken (const std::string& provider, const std::string& accessToken,
                                   const std::string& scope, const std::string& permissions,
                                   const std::string& projectId, SuccessCallback onSuccess, ErrorCallback onError)
{
    getSasToken (userFor (provider, accessToken), scope, permissions, projectId, std::move (onSuccess), std::move (onError));
}

void SasTokenManager::getSasToken (const backend::UserRef& user, const std::string& scope, const std::string& permissions,
                                   const std::string& projectId, SuccessCallback onSuccess, ErrorCallback onError)
{
    if (! backend::isSignedIn (user))
        return;

    adoptIdentity (user);
    const auto key = makeCacheKey (scope, permissions, projectId);

    std::optional<CachedSasToken> hit;
    {
        const std::scoped_lock lock (shared->cacheMutex);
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

    if (hit)
    {
        log().info ("Using cached SAS token for " + capForLog (key));
        onSuccess (hit->sasUrl, hit->prefix);
        return;
    }

    log().info ("Fetching new SAS token for " + capForLog (key));
    fetchSasToken (user, scope, permissions, projectId, std::move (onSuccess), std::move (onError));
}

void SasTokenManager::fetchSasToken (const backend::UserRef& user,
                                     const std::string& scope, const std::string& permissions,
                                     const std::string& projectId, SuccessCallback onSuccess, ErrorCallback onError)
{
    std::uint64_t generation = 0;
    {
        const std::scoped_lock lock (shared->cacheMutex);
        generation = shared->generation;
    }

    auto completion = [state = shared, clock = clock, key = makeCacheKey (scope, permissions, projectId),
                       generation, user, onSuccess = std::move (onSuccess)] (const BackendClient::SasTokenResponse& response)
    {
        if (! user->isSignedIn())
            return;

        if (! state->alive.load())
        {
            log().warn ("SasTokenManager destroyed before SAS token response arrived, ignoring");
            return;
        }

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

        onSuccess (response.sasUrl, response.prefix);
    };

    auto failure = [onError = std::move (onError)] (const BackendClient::ErrorResponse& error)
    {
        log().error ("Failed to fetch SAS token: " + redactForLog (capForLog (error.message)));
        onError (error.message);
    };

    backend::sendAs (user, [client = backend, scope, permissions, projectId, completion = std::move (completion)]
                           (const std::string& provider, const std::string& token, backend::ErrorHandler onError)
    {
        client->getSasToken (provider, token, scope, permissions, projectId, completion, std::move (onError), {});
    }, std::move (failure));
}

void SasTokenManager::getBlobSasToken (const backend::UserRef& user,
                                       const std::string& scope, const std::string& permissions,
                                       const std::string& blobPath, const std::string& projectId,
                                       SuccessCallback onSuccess, ErrorCallback onError)
{
    if (! backend::isSignedIn (user))
        return;

    adoptIdentity (user);
    const auto key = blobKey (scope, permissions, blobPath, projectId);

    std::optional<CachedSasToken> hit;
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
            state->storeIfCurrent (generation, key, std::move (entry));
        }
        onSuccess (response.sasUrl, response.prefix);
    };

    auto failure = [onError = std::move (onError)] (const BackendClient::ErrorResponse& error)
    {
        log().error ("Failed to fetch blob-level SAS token: " + redactForLog (capForLog (error.message)));
        onError (error.message);
    };

    backend::sendAs (user, [client = backend, scope, permissions, projectId, blobPath, completion = std::move (completion)]
                           (const std::string& provider, const std::string& token, backend::ErrorHandler onError)
    {
        client->getSasToken (provider, token, scope, permissions, projectId, completion, std::move (onError), blobPath);
    }, std::move (failure));
}

//==============================================================================
bool SasTokenManager::tryGetCachedSasToken (const std::string& scope, const std::string& permissions,
                                            std::string& sasUrl, std::string& prefix, const std::string& projectId)
{
    const auto key = makeCacheKey (scope, permissions, projectId);
    const std::scoped_lock lock (shared->cacheMutex);

    const auto it = shared->cache.find (key);
    if (it == shared->cache.end() || ! isValid (it->second))
        return false;

    sasUrl = it->second.sasUrl;
    prefix = it->second.prefix;
    return true;
}

void SasTokenManager::preload (const backend::UserRef& user,
                               const std::string& scope, const std::string& permissions, const std::string& projectId)
{
    if (! backend::isSignedIn (user))
        return;

    adoptIdentity (user);
    const auto key = makeCacheKey (scope, permissions, projectId);
    {
        const std::scoped_lock lock (shared->cacheMutex);
        if (auto it = shared->cache.find (key); it != shared->cache.end() && isValid (it->second))
            return;
    }

    log().info ("Preloading SAS token for " + capForLog (key));
    fetchSasToken (user, scope, permissions, projectId,
                   [] (const std::string&, const std::string&) {},
                   [key] (const std::string& message)
                   {
                       log().warn ("SAS preload failed for " + capForLog (key) + ": " + redactForLog (capForLog (message)));
                   });
}

void SasTokenManager::invalidate (const std::string& scope, const std::string& permissions, const std::string& projectId)
{
    const auto key = makeCacheKey (scope, permissions, projectId);
    const std::scoped_lock lock (shared->cacheMutex);

    if (auto it = shared->cache.find (key); it != shared->cache.end())
    {
        log().info ("Manually invalidating SAS token: " + capForLog (key));
        shared->cache.erase (it);
    }
}

void SasTokenManager::invalidateBlob (const std::string& scope, const std::string& permissions,
                                      const std::string& blobPath, const std::string& projectId)
{
    const std::scoped_lock lock (shared->cacheMutex);
    if (auto it = shared->cache.find (blobKey (scope, permissions, blobPath, projectId)); it != shared->cache.end())
    {
        log().info ("Dropping a refused blob grant of scope " + scope);
        shared->cache.erase (it);
    }
}

void SasTokenManager::clearAll()
{
    log().info ("Clearing all cached SAS tokens");
    const std::scoped_lock lock (shared->cacheMutex);
    shared->cache.clear();
    shared->identity.reset();
    ++shared->generation;
}

//==============================================================================
std::int64_t SasTokenManager::parseIsoTimestamp (const std::string& text, std::int64_t now)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char t = 0;
    const bool read = std::sscanf (text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d",
                                   &year, &month, &day, &t, &hour, &minute, &second) == 7
                   && t == 'T'
                   && month >= 1 && month <= 12 && day >= 1 && day <= 31
                   && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 60;

    if (! read)
    {
        log().warn ("Failed to parse ISO timestamp: " + redactForLog (capForLog (text)));
        return now + 3600 * ticksPerSecond;
    }

    return storage::utcSecondsSinceEpoch (year, month, day, hour, minute, second) * ticksPerSecond;
}
