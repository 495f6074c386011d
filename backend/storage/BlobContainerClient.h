#pragma once

#include "BlockBlobClient.h"

#include <functional>

namespace storage
{
/** One blob container, reached through a container URL with its SAS.

    Every call blocks its thread until the service has answered and builds its
    own connection, so one client may be used from several threads at once.
    Failures come back as BlobError values; nothing throws. */
class BlobContainerClient
{
public:
    /** Fails, sending nothing, when the text is not an acceptable SAS URL. */
    static Result<BlobContainerClient> fromUrl (const std::string& containerSasUrl);

    explicit BlobContainerClient (SasUrl containerUrl);

    /** The same container, listed pageSize blobs per request (0: the service's
        own page size, 5000). Small pages let tests walk many continuation
        markers with few blobs. */
    [[nodiscard]] BlobContainerClient withPageSize (int pageSize) const;

    /** The same container, with listings that fail once they would need
        more than maxPages pages. */
    [[nodiscard]] BlobContainerClient withPageLimit (int maxPages) const;

    /** A client for the blob of that full name (prefix included). Fails,
        sending nothing, for a name blobnames::refusalOf refuses: an empty
        name, a NUL, or a '.' or '..' segment, which the HTTP stack would
        resolve into another blob's path. */
    Result<BlockBlobClient> getBlockBlobClient (const std::string& blobName) const;

    /** Every blob whose name starts with prefix (all of them for an empty
        prefix), in the service's order, following its continuation markers to
        the last page. A page that fails fails the whole listing; so does a
        continuation marker that comes a second time (the pages would cycle)
        and a listing longer than the page limit. Entries with unsafe names
        are left out, each with a warning in the log. shouldAbort is polled
        while each page is requested; once it answers true the listing fails. */
    Result<std::vector<BlobItem>> listBlobs (const std::string& prefix, const AbortTest& shouldAbort = {}) const;

    /** The walk of listBlobs, handing each page's entries to takePage as the
        page arrives instead of gathering them, so that a caller that keeps
        only part of each entry never holds the whole listing twice. Fails as
        listBlobs fails, also after pages were handed over: a caller then
        drops what it took, as it is not the whole listing. */
    Result<void> forEachListedPage (const std::string& prefix, const std::function<void (std::vector<BlobItem>&)>& takePage,
                                    const AbortTest& shouldAbort = {}) const;

    /** One page of a listing, from the marker of the page before (empty for the first). */
    Result<BlobListPage> listBlobsPage (const std::string& prefix, const std::string& marker,
                                        const AbortTest& shouldAbort = {}) const;

    /** Pages one listing may take unless withPageLimit says otherwise: five
        million blobs at the service's page size. */
    static constexpr int defaultMaxPages = 10000;

private:
    class Lister;

    SasUrl url;
    int pageSize = 0;
    int maxPages = defaultMaxPages;
};
} // namespace storage
