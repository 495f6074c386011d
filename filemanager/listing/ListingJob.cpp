/*
 * Turns one listing request into the state and result that replace a scope root's rows, on a
 * worker thread. runListing wraps list so that any exception becomes a listingError output. list
 * builds a listing client from the request's SAS URL, fetches every blob with its size, and polls
 * the request's abort test while doing so. For the shared root it computes a signature, and a
 * check with an unchanged signature stops there. Otherwise it builds the tree, marks changes
 * against the previous files, and fills the known-files map. failedListing logs the failure and
 * fills an error result with the scope's retry text.
 */
#include "ListingJob.h"
#include "BlobLayout.h"
#include "ScopeRootTexts.h"
#include "TreeBuilder.h"

#include <LogRedaction.h>
#include <Logger.h>

namespace listing
{
ListingOutput failedListing (const ListingRequest& request, const std::string& why)
{
    // The reason is capped and then redacted, both here and in errorMessage below, so the log line
    // and the result carry the same text.
    Logger::getInstance().error (std::string ("ERROR fetching files (scope=") + request.root.wireName() + "): " + redactForLog (capForLog (why)));

    ListingOutput out;
    out.result.root = request.root;
    out.result.outcome = ScopeListingResult::Outcome::listingError;
    out.result.prefix = request.prefix;
    out.result.retryText = ScopeRootTexts::forScope (request.root.kind).listingError;
    out.result.errorMessage = redactForLog (capForLog (why));
    return out;
}

namespace
{
ListingOutput list (const ListingRequest& request)
{
    const auto container = layout::containerNameOf (request.sasUrl);
    auto client = std::make_shared<const AzureUpload> (request.sasUrl, container, request.pageSize);

    auto listed = client->listFilesWithSizes (request.prefix, request.shouldAbort);
    // An abort is told apart from a real failure by polling the test again; the default output
    // returned here is never delivered.
    if (! listed && request.shouldAbort && request.shouldAbort())
        return {};   // stopped by its owner: nobody takes the result, nothing to report
    if (! listed)
        return failedListing (request, listed.getError().describe());

    auto blobs = std::make_shared<const std::vector<BlobInfo>> (std::move (listed).take());
    if (! request.isCheck)
        Logger::getInstance().info ("Found " + std::to_string (blobs->size()) + " blobs (scope=" + request.root.wireName()
                                    + ", prefix=" + layout::prefixForLog (request.prefix) + ")");

    ListingOutput out;
    out.result.root = request.root;
    out.result.prefix = request.prefix;
    out.result.containerName = container;

    if (request.root.isShared())
    {
        auto signature = std::make_shared<const std::string> (listingSignature (*blobs));
        const auto& previous = request.previousSignature != nullptr ? *request.previousSignature : std::string();
        // Only a check can end as unchanged; a list() always goes on and stores the freshly
        // computed signature.
        if (request.isCheck && *signature == previous)
        {
            out.result.outcome = ScopeListingResult::Outcome::unchanged;
            return out;
        }
        out.signature = std::move (signature);
    }

    std::shared_ptr<ParsedTreeResult> tree = buildParsedTree (*blobs, request.prefix);
    // With no earlier files, as on a root's first listing, no change marks are computed.
    if (request.previousFiles != nullptr && ! request.previousFiles->empty())
        out.result.hasChangeMarks = computeFileChanges (tree->root, *request.previousFiles, *blobs, request.prefix);

    // The known-files map holds the same shared blob vector that the result keeps.
    out.files = std::make_shared<const KnownFilesMap> (blobs, request.prefix);
    out.result.outcome = ScopeListingResult::Outcome::listed;
    out.result.tree = std::move (tree);
    out.result.blobs = std::move (blobs);
    out.result.listingClient = std::move (client);
    return out;
}
} // namespace

// Every exception becomes a listingError output, so the caller always gets a result.
ListingOutput runListing (const ListingRequest& request)
{
    try
    {
        return list (request);
    }
    catch (const std::exception& e)
    {
        return failedListing (request, e.what());
    }
    catch (...)
    {
        return failedListing (request, "unknown exception");
    }
}
} // namespace listing
