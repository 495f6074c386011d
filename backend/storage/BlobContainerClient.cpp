/*
 * Talks to one blob container over its SAS URL. Lister builds each list request, sends it on a
 * session kept for the whole walk, and parses the page. forEachListedPage follows continuation
 * markers and guards against endless or oversized walks; listBlobs and listBlobsPage are built on
 * the same Lister. getBlockBlobClient checks a name before it makes a blob's URL, and the with
 * methods return changed copies, leaving the original client as it was.
 */
#include "BlobContainerClient.h"
#include "BlobNames.h"
#include "BlobServiceFormats.h"
#include "HttpSession.h"

#include <Logger.h>

#include <unordered_set>

namespace storage
{
namespace
{
// The service's markers are short opaque texts that grow with the length of
// a blob name (at most 1024 characters); one goes back in the next URL.
constexpr std::size_t maxMarkerBytes = 16 * 1024;
} // namespace

// Walks the pages of one listing over one connection.
class BlobContainerClient::Lister
{
public:
    // Holds references to the client and the abort test, so it must not outlive the call that made
    // it; both callers keep it on their stack.
    Lister (const BlobContainerClient& c, const std::string& p, const AbortTest& a)
        : client (c), prefix (p), shouldAbort (a) {}

    Result<BlobListPage> page (const std::string& marker)
    {
        // Checked before sending and again after, so an abort reads as a cancellation rather than
        // as whatever error the cut-short response carries.
        if (aborted())
            return cancelled();

        // A prefix and a marker are each escaped before they go into the query; maxresults is
        // added only for a positive page size.
        std::string parameters = "restype=container&comp=list";
        if (! prefix.empty())
            parameters += "&prefix=" + SasUrl::escapeComponent (prefix);
        if (! marker.empty())
            parameters += "&marker=" + SasUrl::escapeComponent (marker);
        if (client.pageSize > 0)
            parameters += "&maxresults=" + std::to_string (client.pageSize);

        HttpRequest request;
        request.url = client.url.toString (parameters);
        request.shouldAbort = shouldAbort;

        const auto response = session.perform (request);
        if (aborted())
            return cancelled();
        if (! response.isSuccess())
            return formats::errorFrom (response, "list blobs");

        auto parsed = formats::parseListPage (response.body);
        if (! parsed)
        {
            // A body that cannot be parsed keeps the HTTP status of the response it came in.
            BlobError e;
            e.status = response.status;
            e.message = "list blobs failed: " + parsed.getError().message;
            return e;
        }

        // Entries with unsafe names are left out of the listing; each is only reported here,
        // through forLog, which replaces control characters.
        for (const auto& name : parsed.get().refusedNames)
            Logger::getInstance().warn ("Blob listing: left out an entry whose name is unsafe or unreadable: "
                                        + blobnames::forLog (name));
        return std::move (parsed).take();
    }

private:
    bool aborted() const { return shouldAbort && shouldAbort(); }

    static BlobError cancelled()
    {
        BlobError e;
        e.message = "list blobs cancelled";
        return e;
    }

    const BlobContainerClient& client;
    const std::string prefix;
    const AbortTest& shouldAbort;
    HttpSession session;
};

Result<BlobContainerClient> BlobContainerClient::fromUrl (const std::string& containerSasUrl)
{
    if (auto parsed = SasUrl::parse (containerSasUrl))
        return BlobContainerClient (std::move (*parsed));

    BlobError e;
    e.message = "not an accepted container URL (https, or http to a loopback host)";
    return e;
}

BlobContainerClient::BlobContainerClient (SasUrl containerUrl) : url (std::move (containerUrl))
{
}

BlobContainerClient BlobContainerClient::withPageSize (int size) const
{
    auto copy = *this;
    // A negative size clamps to 0, the service's own page size.
    copy.pageSize = std::max (0, size);
    return copy;
}

BlobContainerClient BlobContainerClient::withPageLimit (int limit) const
{
    auto copy = *this;
    // At least 1, because the limit is tested before each fetch: with 0 the walk would fail before
    // its first page. With a limit of 1, a one-page listing succeeds and any continuation fails.
    copy.maxPages = std::max (1, limit);
    return copy;
}

Result<BlockBlobClient> BlobContainerClient::getBlockBlobClient (const std::string& blobName) const
{
    if (const auto* refusal = blobnames::refusalOf (blobName))
    {
        BlobError e;
        e.message = std::string ("the blob name is refused: it has ") + refusal;
        return e;
    }
    return BlockBlobClient (url.withBlobName (blobName));
}

Result<BlobListPage> BlobContainerClient::listBlobsPage (const std::string& prefix, const std::string& marker,
                                                        const AbortTest& shouldAbort) const
{
    // A Lister of its own, so each call opens its own session.
    Lister lister (*this, prefix, shouldAbort);
    return lister.page (marker);
}

Result<std::vector<BlobItem>> BlobContainerClient::listBlobs (const std::string& prefix, const AbortTest& shouldAbort) const
{
    std::vector<BlobItem> all;
    auto walked = forEachListedPage (prefix, [&all] (std::vector<BlobItem>& items)
    {
        all.insert (all.end(), std::make_move_iterator (items.begin()), std::make_move_iterator (items.end()));
    }, shouldAbort);

    // Only a complete listing is ever handed back: a caller that took a
    // partial one for the whole would think the missing blobs gone.
    if (! walked)
        return walked.getError();
    return all;
}

Result<void> BlobContainerClient::forEachListedPage (const std::string& prefix,
                                                     const std::function<void (std::vector<BlobItem>&)>& takePage,
                                                     const AbortTest& shouldAbort) const
{
    Lister lister (*this, prefix, shouldAbort);
    std::string marker;
    std::unordered_set<std::size_t> markersSeen;   // hashes: markers may be long, pages many

    for (int pages = 0;; ++pages)
    {
        // With maxPages 3, pages 0 to 2 are fetched, and the walk fails only when a fourth page
        // would be needed.
        if (pages == maxPages)
        {
            BlobError e;
            e.message = "list blobs failed: the listing runs past " + std::to_string (maxPages) + " pages";
            return e;
        }

        auto page = lister.page (marker);
        if (! page)
            return page.getError();

        // Items are handed over before the marker checks, so a caller may already have taken pages
        // of a walk that then fails.
        takePage (page.get().items);

        const auto& next = page.get().nextMarker;
        if (next.empty())
            return {};

        // Bounds the next request URL, which carries the marker escaped.
        if (next.size() > maxMarkerBytes)
        {
            BlobError e;
            e.message = "list blobs failed: the continuation marker is too long";
            return e;
        }

        // Markers that come round again (A, B, A, ...) would loop for ever. A
        // hash that happens to match an earlier one fails a listing that
        // would have ended; it can never make one end early.
        if (! markersSeen.insert (std::hash<std::string>() (next)).second)
        {
            BlobError e;
            e.message = "list blobs failed: the service repeated a continuation marker";
            return e;
        }
        marker = next;
    }
}
} // namespace storage
