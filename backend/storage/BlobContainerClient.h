#pragma once

#include "BlockBlobClient.h"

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

    /** A client for the blob of that full name (prefix included). */
    BlockBlobClient getBlockBlobClient (const std::string& blobName) const;

    /** Every blob whose name starts with prefix (all of them for an empty
        prefix), in the service's order, following its continuation markers to
        the last page. A page that fails fails the whole listing. */
    Result<std::vector<BlobItem>> listBlobs (const std::string& prefix) const;

    /** One page of a listing, from the marker of the page before (empty for the first). */
    Result<BlobListPage> listBlobsPage (const std::string& prefix, const std::string& marker) const;

private:
    class Lister;

    SasUrl url;
    int pageSize = 0;
};
} // namespace storage
