/*
 * Wraps a container SAS URL for the file page. Each call builds a fresh BlobContainerClient from
 * the stored text, so the object itself holds only strings, a flag and a page size. A listing
 * turns each page into BlobInfo entries as it arrives and returns them only when the whole walk
 * succeeded. An existence check goes through a block blob client, whose name check runs before
 * anything is sent.
 */
#include "AzureUpload.h"

#include <LogRedaction.h>
#include <Logger.h>

AzureUpload::AzureUpload (const std::string& urlOrConnection, const std::string& container, int pageSize)
    : urlOrConnectionString (urlOrConnection),
      containerName (container),
      isUrl (storage::SasUrl::parse (urlOrConnection).has_value()),
      listPageSize (pageSize)
{
}

storage::Result<storage::BlobContainerClient> AzureUpload::getContainerClient() const
{
    if (! isUrl)
    {
        storage::BlobError e;
        e.message = "not a container SAS URL (https, or http to a loopback host); "
                    "connection strings are not accepted";
        return e;
    }

    auto client = storage::BlobContainerClient::fromUrl (urlOrConnectionString);
    if (client && listPageSize > 0)
        return client.get().withPageSize (listPageSize);
    return client;
}

storage::Result<bool> AzureUpload::blobExists (const std::string& blobName) const
{
    auto client = getContainerClient();
    if (! client)
        return client.getError();
    auto blob = client.get().getBlockBlobClient (blobName);
    if (! blob)
        return blob.getError();
    return blob.get().exists();
}

storage::Result<std::vector<BlobInfo>> AzureUpload::listFilesWithSizes (const std::string& prefix,
                                                                       const storage::AbortTest& shouldAbort) const
{
    // Each page's entries become BlobInfo as the page arrives: the listing is
    // never held twice, and each page's leftovers are freed for the next.
    std::vector<BlobInfo> result;
    const auto takePage = [&result] (std::vector<storage::BlobItem>& items)
    {
        for (auto& item : items)
            result.push_back ({ std::move (item.name), item.sizeBytes, item.lastModifiedMs });
    };

    auto client = getContainerClient();
    auto listed = client ? client.get().forEachListedPage (prefix, takePage, shouldAbort)
                         : storage::Result<void> (client.getError());

    if (! listed)
    {
        // An abort is returned as the failure it produced but kept out of the log, since the
        // service itself did not fail.
        if (shouldAbort && shouldAbort())
            return listed.getError();   // the caller stopped it: no error of the service

        Logger::getInstance().error ("AzureUpload::listFilesWithSizes ERROR: " + redactForLog (capForLog (listed.getError().describe())));
        return listed.getError();
    }

    // Reached only after every page was taken, so result is never a partial listing.
    return result;
}
