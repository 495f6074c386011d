#include "BlockBlobClient.h"
#include "BlobServiceFormats.h"
#include "HttpSession.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>

namespace storage
{
Result<BlockBlobClient> BlockBlobClient::fromUrl (const std::string& blobSasUrl)
{
    if (auto parsed = SasUrl::parse (blobSasUrl))
        return BlockBlobClient (std::move (*parsed));
    return BlobError::local ("not an accepted blob URL (https, or http to a loopback host)");
}

BlockBlobClient::BlockBlobClient (SasUrl blobUrl) : url (std::move (blobUrl))
{
}

//==============================================================================
Result<BlobProperties> BlockBlobClient::getProperties (const AbortTest& shouldAbort) const
{
    // HEAD carries no body; the error code comes in x-ms-error-code.
    HttpRequest request;
    request.method = "HEAD";
    request.url = url.toString();
    request.shouldAbort = shouldAbort;

    HttpSession session;
    const auto response = session.perform (request);
    if (shouldAbort && shouldAbort())
        return BlobError::local ("get blob properties cancelled");
    if (! response.isSuccess())
        return formats::errorFrom (response, "get blob properties");
    return formats::propertiesFromHeaders (response);
}

Result<bool> BlockBlobClient::exists() const
{
    auto properties = getProperties();
    if (properties)
        return true;
    if (properties.getError().status == 404)
        return false;
    return properties.getError();
}

//==============================================================================
Result<BlobProperties> BlockBlobClient::uploadEmpty (bool onlyIfAbsent, const AbortTest& shouldAbort) const
{
    // A stop that came before the request sends nothing.
    if (shouldAbort && shouldAbort())
        return BlobError::local ("upload cancelled");

    HttpRequest put;
    put.method = "PUT";
    put.url = url.toString();
    put.headers.push_back ("x-ms-blob-type: BlockBlob");
    if (onlyIfAbsent)
        put.headers.push_back ("If-None-Match: *");
    put.bodyLength = 0;
    put.shouldAbort = shouldAbort;

    HttpSession session;
    const auto response = session.perform (put);
    if (response.aborted && shouldAbort && shouldAbort())
        return BlobError::local ("upload cancelled");
    if (! response.isSuccess())
        return formats::errorFrom (response, "upload empty blob");

    auto properties = formats::propertiesFromHeaders (response);
    properties.sizeBytes = 0;
    return properties;
}

//==============================================================================
Result<BlobProperties> BlockBlobClient::downloadToFile (const juce::File& target, const AbortTest& shouldAbort) const
{
    // The temporary file lies in the target's own folder, so that replacing
    // the target is a rename on one volume, never a copy.
    juce::TemporaryFile temporary (target, 0);
    std::int64_t written = 0;
    bool writeFailed = false;
    BlobProperties properties;

    {
        // Unbuffered: the transfer hands over chunks of up to half a MiB,
        // each written at once, so a failed write shows in write()'s result
        // and nothing waits in a buffer. No flush: JUCE's flush is an fsync,
        // which would hold a large download up for as long as the disk takes
        // to settle, for no gain to a copy that can be fetched again.
        juce::FileOutputStream out (temporary.getFile(), 0);
        if (! out.openedOk())
            return BlobError::local ("download failed: the destination file could not be written");

        HttpRequest get;
        get.url = url.toString();
        get.shouldAbort = shouldAbort;
        get.onBody = [&] (const char* data, std::size_t bytes)
        {
            writeFailed = ! out.write (data, bytes);
            written += (std::int64_t) bytes;
            return ! writeFailed;
        };

        HttpSession session;
        const auto response = session.perform (get);
        if (shouldAbort && shouldAbort())
            return BlobError::local ("download cancelled");
        if (writeFailed)
            return BlobError::local ("download failed: the destination file could not be written");
        if (! response.isSuccess())
            return formats::errorFrom (response, "download blob");

        properties = formats::propertiesFromHeaders (response);
        if (response.header ("content-length").empty() || written != properties.sizeBytes)
            return BlobError::local ("download failed: " + std::to_string (written) + " bytes arrived of "
                               + std::to_string (properties.sizeBytes) + " announced");

        if (out.getStatus().failed())
            return BlobError::local ("download failed: the destination file could not be written");
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return BlobError::local ("download failed: the destination file could not be replaced");
    return properties;
}
} // namespace storage
