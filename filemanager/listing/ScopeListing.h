#pragma once

#include "KnownFiles.h"
#include "ListingJob.h"
#include "ScopeKey.h"
#include "ScopeListingResult.h"

#include <AzureUpload.h>
#include <SasTokenManager.h>
#include <SignedInUser.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace listing
{
/** Everything between a scope root's "read" grant and its rows: asks the
    grant cache for the grant, lists the scope's blobs (every page) on the
    module's listing queue (TransferQueue::forListings), builds the tree and
    the change marks there, and hands the result to the message thread.

    Keeps per root the latest prefix, the listing client of the latest
    successful listing, the files of the latest applied listing and its
    signature. A failed grant or listing reports the error and keeps them.

    Every request is made for the user set when it was asked, and its grant
    and listing are that user's. Only the newest request of a root is
    delivered: a result that arrives after a later list() or check() of the
    same root was made, or after clear(), is dropped without a call, and so
    is a listing the module's unload cut off and any result of a user who
    has ended by then. Otherwise onDone runs exactly once, on the message
    thread, never inside the call that asked, and never after this object is
    destroyed.

    Message thread only. The jobs hold copies, never this object: destroying
    it returns at once, and a listing still under way then stops inside its
    request (its abort test reads this object's alive flag) and delivers
    nothing. */
class ScopeListing
{
public:
    using Callback = std::function<void (const ScopeListingResult&)>;

    explicit ScopeListing (std::shared_ptr<SasTokenManager> grants);
    ~ScopeListing();

    /** The user later requests are made for; null: none is made. */
    void setUser (backend::UserRef user);

    /** Lists the root anew; delivers listed, listingError or grantError. */
    void list (const ScopeKey& root, Callback onDone);

    /** The shared poll: lists the root and delivers unchanged when the
        signature equals the applied one, else listed; errors as for list().
        While a list() of the root is under way it lists nothing and delivers
        unchanged: that listing will replace the rows.
        Signatures are kept for the shared scope only; for other roots this is
        list(). */
    void check (const ScopeKey& root, Callback onDone);

    /** Drops the user, every grant, listing client, prefix, known-files map
        and signature, and every request in flight (logout). */
    void clear();

    //==============================================================================
    /** The prefix of the root's latest grant, "" before the first. */
    std::string getPrefix (const ScopeKey& root) const;

    /** The client of the root's latest successful listing, null before it. */
    std::shared_ptr<const AzureUpload> getListingClient (const ScopeKey& root) const;

    /** The files of the root's latest applied listing. */
    KnownFilesMap getKnownFiles (const ScopeKey& root) const;

    /** The signature of the shared root's latest applied listing. */
    std::string getListingSignature (const ScopeKey& root) const;

    /** Blobs per listing request; 0 is the service's page size (tests use small pages). */
    void setListPageSize (int blobsPerPage) { listPageSize = blobsPerPage; }

private:
    struct RootState
    {
        std::uint64_t latestListSeq = 0;    // newest list() of the root
        std::uint64_t lastAppliedSeq = 0;   // newest request whose result was delivered
        std::string prefix;
        std::shared_ptr<const AzureUpload> listingClient;
        std::shared_ptr<const KnownFilesMap> knownFiles;
        std::shared_ptr<const std::string> signature;
    };

    void start (const ScopeKey& root, bool isCheck, Callback onDone);
    void onGrant (const backend::UserRef& asker, const ScopeKey& root, std::uint64_t seq, bool isCheck,
                  const std::string& sasUrl, const std::string& prefix, Callback onDone);
    void onGrantError (const backend::UserRef& asker, const ScopeKey& root, std::uint64_t seq,
                       const std::string& message, Callback onDone);
    void deliver (const backend::UserRef& asker, ListingOutput output, std::uint64_t seq, const Callback& onDone);
    void post (const backend::UserRef& asker, ListingOutput output, std::uint64_t seq, Callback onDone);

    /** Any thread may call what this returns: it posts the output to deliver(),
        which runs only while this object lives. */
    std::function<void (ListingOutput)> deliveryOf (const backend::UserRef& asker, std::uint64_t seq, Callback onDone);
    bool isCurrent (const ScopeKey& root, std::uint64_t seq) const;
    static void logDropped (const ScopeKey& root);

    std::shared_ptr<SasTokenManager> grants;
    backend::UserRef user;
    int listPageSize = 0;
    std::map<ScopeKey, RootState> roots;
    std::uint64_t nextSeq = 1;
    std::uint64_t firstSeqSinceClear = 1;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScopeListing)
};
} // namespace listing
