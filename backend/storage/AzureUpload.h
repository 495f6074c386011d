#pragma once

#include "BlobContainerClient.h"

#include <cstdint>
#include <string>
#include <vector>

/** One listed blob. */
struct BlobInfo
{
    std::string name;               ///< full name, the scope's prefix included
    std::int64_t sizeBytes = 0;
    std::int64_t lastModified = 0;  ///< milliseconds since 1970-01-01 00:00:00 UTC
};

/** The file page's view of one blob container, reached through the container
    SAS URL of a storage grant: list the blobs under a prefix, and test whether
    one exists.

    Read-only after construction and holds no connection: every call builds its
    own client, so one object may be used from several worker threads at once.
    Both operations block until the service has answered.

    Only a SAS URL is accepted ("https://", or "http://" to a loopback host for
    the local emulator). Anything else, a connection string included, makes
    every operation fail without sending anything: an account key never has to
    reach the plug-in. */
class AzureUpload
{
public:
    /** containerName is kept for the log only; the URL names the container.
        listPageSize > 0 lists that many blobs per request (tests). */
    AzureUpload (const std::string& urlOrConnectionString, const std::string& containerName, int listPageSize = 0);

    /** A client of the container, or why the URL was refused. */
    storage::Result<storage::BlobContainerClient> getContainerClient() const;

    /** Whether the blob of that full name (prefix included) exists: false only
        when the service says it is not there (404). Any other failure (an
        expired grant, no connection) comes back as a failure, so that no caller
        takes a failed check for a free name. */
    storage::Result<bool> blobExists (const std::string& blobName) const;

    /** Every blob whose name starts with prefix (the whole container for an
        empty prefix), across all pages of the listing, in the service's order;
        folder markers included. A failure at any page fails the call, logged
        as "AzureUpload::listFilesWithSizes ERROR: ...": it never reads as an
        empty folder. Once shouldAbort answers true the call fails at once,
        without that line. */
    storage::Result<std::vector<BlobInfo>> listFilesWithSizes (const std::string& prefix,
                                                               const storage::AbortTest& shouldAbort = {}) const;

    /** True when the first argument was accepted as a SAS URL. */
    bool isSasUrl() const noexcept { return isUrl; }

private:
    std::string urlOrConnectionString;
    std::string containerName;
    bool isUrl = false;
    int listPageSize = 0;
};
