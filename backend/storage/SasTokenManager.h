#pragma once

#include "GrantPermission.h"
#include "ScopeKey.h"

#include <BackendClient.h>
#include <SignedInUser.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

/** One storage grant as it is cached. */
struct CachedSasToken
{
    std::string sasUrl;         ///< as the backend returned it
    std::string prefix;         ///< blob-name prefix of the storage area
    std::string containerName;
    std::string permissions;    ///< as granted, not as asked for
    std::int64_t expiry = 0;    ///< 100-ns ticks since 1970-01-01 00:00:00 UTC

    /** True when now is at or past expiry less marginMinutes. */
    bool isExpiringSoon (int marginMinutes, std::int64_t now) const noexcept;
};

/** The file page's cache of storage grants (SAS URLs from "/api/storage/sas"):
    container grants per scope (with its project) and permission, blob grants
    per blob path. A grant is served from the cache while more than five
    minutes of its life remain; otherwise it is fetched through the page's
    BackendClient.

    It is asked by ScopeKey and GrantPermission. The members that take the
    scope, permission and project id as text read them into those and do the
    same; text that names no scope or permission, and a project scope without
    an id (given either way), asks for nothing: an asker's onError is called
    inside the call, a lookup finds nothing.

    The cache holds the grants of one signed-in user only: a request made for
    another user than the cached grants were fetched for empties it first, and
    a fetch that was under way while the cache was cleared delivers to its own
    caller but is not kept. A fetch refused with 401 renews the user's token
    once and asks again. Nothing is served to a user who has ended: no cached
    grant, no fetch, no answer of a fetch under way.

    Called on the message thread; tryGetCachedSasToken also from worker
    threads. A cached grant is delivered inside the call that asked for it, a
    fetched one later on the message thread. Fetches that complete after the
    manager is destroyed call no success callback. */
class SasTokenManager
{
public:
    using SuccessCallback = std::function<void (const std::string& sasUrl, const std::string& prefix)>;
    using ErrorCallback = std::function<void (const std::string& message)>;

    /** Now, in 100-ns ticks since 1970-01-01 00:00:00 UTC. */
    using Clock = std::function<std::int64_t()>;

    /** clock defaults to the system's wall clock; tests pass their own. */
    explicit SasTokenManager (std::shared_ptr<BackendClient> backend, Clock clock = {});
    ~SasTokenManager();

    //==============================================================================
    /** A container grant of scope with permission. */
    void getSasToken (const backend::UserRef& user, const ScopeKey& scope, GrantPermission permission,
                      SuccessCallback onSuccess, ErrorCallback onError);

    /** A grant for one blob of scope, its path relative to the scope. */
    void getBlobSasToken (const backend::UserRef& user, const ScopeKey& scope, GrantPermission permission,
                          const std::string& blobPath, SuccessCallback onSuccess, ErrorCallback onError);

    /** A valid cached container grant, never a request. The out-strings are
        written only when it answers true. Any thread. */
    bool tryGetCachedSasToken (const ScopeKey& scope, GrantPermission permission,
                               std::string& sasUrl, std::string& prefix);

    /** Fetches a container grant ahead of use unless a valid one is cached. */
    void preload (const backend::UserRef& user, const ScopeKey& scope, GrantPermission permission);

    /** Drops the container grant of exactly that scope and permission; blob grants stay. */
    void invalidate (const ScopeKey& scope, GrantPermission permission);

    /** Drops the grant of one blob: the service refused it, so asking again
        must fetch a new one rather than meet the same refusal until it expires. */
    void invalidateBlob (const ScopeKey& scope, GrantPermission permission, const std::string& blobPath);

    /** Drops every grant (logout). */
    void clearAll();

    //==============================================================================
    // The same by text: scope "personal", "shared" or "project", permissions
    // "read" or "write", the project id empty outside "project".

    /** A container grant for scope, permissions and project. */
    void getSasToken (const backend::UserRef& user,
                      const std::string& scope, const std::string& permissions, const std::string& projectId,
                      SuccessCallback onSuccess, ErrorCallback onError);

    /** A grant for one blob; note that the blob path comes before the project id. */
    void getBlobSasToken (const backend::UserRef& user,
                          const std::string& scope, const std::string& permissions,
                          const std::string& blobPath, const std::string& projectId,
                          SuccessCallback onSuccess, ErrorCallback onError);

    /** The same for callers that still hold a provider name and a token: the
        pair stands for one user until either changes. */
    void getSasToken (const std::string& provider, const std::string& accessToken,
                      const std::string& scope, const std::string& permissions, const std::string& projectId,
                      SuccessCallback onSuccess, ErrorCallback onError);

    /** A valid cached container grant, never a request. Any thread. */
    bool tryGetCachedSasToken (const std::string& scope, const std::string& permissions,
                               std::string& sasUrl, std::string& prefix, const std::string& projectId = {});

    /** Fetches a container grant ahead of use unless a valid one is cached. */
    void preload (const backend::UserRef& user,
                  const std::string& scope, const std::string& permissions, const std::string& projectId);

    /** Drops the container grant of exactly that key; blob grants stay. */
    void invalidate (const std::string& scope, const std::string& permissions, const std::string& projectId);

    /** Drops the grant of one blob. */
    void invalidateBlob (const std::string& scope, const std::string& permissions,
                         const std::string& blobPath, const std::string& projectId);

    //==============================================================================
    /** scope:permissions, then :projectId when it is not empty. */
    static std::string makeCacheKey (const std::string& scope, const std::string& permissions,
                                     const std::string& projectId);

    /** "2025-01-31T12:00:00..." read as UTC (anything after the seconds is
        ignored), in 100-ns ticks; unreadable text gives now plus one hour. */
    static std::int64_t parseIsoTimestamp (const std::string& text, std::int64_t now);

    static constexpr int marginMinutes = 5;

private:
    struct Shared;

    void adoptIdentity (const backend::UserRef& user);
    void fetchSasToken (const backend::UserRef& user, const ScopeKey& scope, GrantPermission permission,
                        SuccessCallback onSuccess, ErrorCallback onError);
    bool isValid (const CachedSasToken& entry) const;
    backend::UserRef userFor (const std::string& provider, const std::string& accessToken);

    std::shared_ptr<BackendClient> backend;
    Clock clock;
    std::shared_ptr<Shared> shared;   // the cache itself: also held by fetches in flight
    backend::UserRef pairUser;        // the user of the provider and token last given as text

    SasTokenManager (const SasTokenManager&) = delete;
    SasTokenManager& operator= (const SasTokenManager&) = delete;
};
