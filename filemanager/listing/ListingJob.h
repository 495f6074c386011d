#pragma once

#include "KnownFiles.h"
#include "ScopeListingResult.h"

#include <memory>
#include <string>

namespace listing
{
/** What one listing job is given: its own copies, nothing of the page. */
struct ListingRequest
{
    ScopeKey root;
    std::string sasUrl;
    std::string prefix;
    bool isCheck = false;        ///< the shared poll: unchanged when the signature is the previous one
    int pageSize = 0;            ///< blobs per request, 0 for the service's own
    std::shared_ptr<const KnownFilesMap> previousFiles;   ///< of the listing applied before; may be null
    std::shared_ptr<const std::string> previousSignature; ///< shared only; may be null
    storage::AbortTest shouldAbort;  ///< polled during the requests; true ends the listing as failed
};

/** What it hands back: the result and, for a listing, the state that replaces the root's. */
struct ListingOutput
{
    ScopeListingResult result;
    std::shared_ptr<const KnownFilesMap> files;
    std::shared_ptr<const std::string> signature;   ///< shared only
};

/** Lists every page of the scope, builds the tree, the change marks, the
    known files and (shared) the signature. Worker thread; blocks on the
    network; never throws. */
ListingOutput runListing (const ListingRequest& request);

/** The listing error of request, with why (made safe for the log) in its
    error line and result. Any thread. */
ListingOutput failedListing (const ListingRequest& request, const std::string& why);
} // namespace listing
