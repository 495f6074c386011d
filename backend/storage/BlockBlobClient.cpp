#include "BlockBlobClient.h"
#include "BlobServiceFormats.h"
#include "HttpSession.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>

namespace storage
{
namespace
{
// The service takes at most 50,000 blocks per blob.
constexpr std::int64_t maxBlocks = 50000;

// Every id of one blob must have the same length: "blk" and six digits,
// nine bytes, which encode to twelve Base64 characters without padding.
std::string blockIdFor (int index)
{
    char raw[16];
    std::snprintf (raw, sizeof (raw), "blk%06d", index);
    return juce::Base64::toBase64 (raw, 9).toStdString();
}

std::string blockListXml (int blockCount)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><BlockList>";
    for (int i = 0; i < blockCount; ++i)
        xml += "<Latest>" + blockIdFor (i) + "</Latest>";
    return xml + "</BlockList>";
}

std::function<std::int64_t (char*, std::size_t)> readerOf (const std::string& text)
{
    auto offset = std::make_shared<std::size_t> (0);
    return [&text, offset] (char* buffer, std::size_t capacity) -> std::int64_t
    {
        const auto n = std::min (capacity, text.size() - *offset);
        std::memcpy (buffer, text.data() + *offset, n);
        *offset += n;
        return (std::int64_t) n;
    };
}

BlobError localError (const std::string& message)
{
    BlobError e;
    e.message = message;
    return e;
}
} // namespace

Result<BlockBlobClient> BlockBlobClient::fromUrl (const std::string& blobSasUrl)
{
    if (auto parsed = SasUrl::parse (blobSasUrl))
        return BlockBlobClient (std::move (*parsed));
    return localError ("not an accepted blob URL (https, or http to a loopback host)");
}

BlockBlobClient::BlockBlobClient (SasUrl blobUrl) : url (std::move (blobUrl))
{
}

//==============================================================================
Result<BlobProperties> BlockBlobClient::getProperties() const
{
    // HEAD carries no body; the error code comes in x-ms-error-code.
    HttpRequest request;
    request.method = "HEAD";
    request.url = url.toString();

    HttpSession session;
    const auto response = session.perform (request);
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
Result<BlobProperties> BlockBlobClient::uploadFromFile (const juce::File& source, const UploadOptions& options) const
{
    juce::FileInputStream input (source);
    if (! input.openedOk())
        return localError ("upload failed: the file could not be opened");

    const auto total = (std::int64_t) input.getTotalLength();
    if (total == 0)
        return uploadEmpty (options.onlyIfAbsent);

    const auto blockSize = std::max<std::int64_t> ({ options.blockSize, 1, (total + maxBlocks - 1) / maxBlocks });
    const auto blockCount = (int) ((total + blockSize - 1) / blockSize);

    HttpSession session;   // one connection for every block

    for (int index = 0; index < blockCount; ++index)
    {
        const auto start = (std::int64_t) index * blockSize;
        const auto length = std::min (blockSize, total - start);
        if (! input.setPosition (start))
            return localError ("upload failed: the file could not be read");

        auto remaining = std::make_shared<std::int64_t> (length);

        HttpRequest put;
        put.method = "PUT";
        put.url = url.toString ("comp=block&blockid=" + SasUrl::escapeComponent (blockIdFor (index)));
        put.bodyLength = length;
        put.readBody = [&input, remaining] (char* buffer, std::size_t capacity) -> std::int64_t
        {
            const auto wanted = (int) std::min<std::int64_t> ((std::int64_t) capacity, *remaining);
            if (wanted == 0)
                return 0;
            const auto got = input.read (buffer, wanted);
            if (got <= 0)
                return -1;   // the file became shorter while it was sent
            *remaining -= got;
            return got;
        };
        put.shouldAbort = options.shouldAbort;
        if (options.onProgress)
            put.onUploadProgress = [&options, start, total] (std::int64_t sentOfBlock)
            {
                options.onProgress (start + sentOfBlock, total);
                return true;
            };

        const auto response = session.perform (put);
        if (! response.isSuccess())
            return formats::errorFrom (response, "upload block " + std::to_string (index + 1)
                                                     + " of " + std::to_string (blockCount));
    }

    const auto xml = blockListXml (blockCount);
    HttpRequest commit;
    commit.method = "PUT";
    commit.url = url.toString ("comp=blocklist");
    commit.headers.push_back ("Content-Type: application/xml");
    if (options.onlyIfAbsent)
        commit.headers.push_back ("If-None-Match: *");
    commit.bodyLength = (std::int64_t) xml.size();
    commit.readBody = readerOf (xml);
    commit.shouldAbort = options.shouldAbort;

    const auto response = session.perform (commit);
    if (! response.isSuccess())
        return formats::errorFrom (response, "commit block list");

    auto properties = formats::propertiesFromHeaders (response);
    properties.sizeBytes = total;   // the commit's own Content-Length is that of its empty body
    return properties;
}

Result<BlobProperties> BlockBlobClient::uploadEmpty (bool onlyIfAbsent) const
{
    HttpRequest put;
    put.method = "PUT";
    put.url = url.toString();
    put.headers.push_back ("x-ms-blob-type: BlockBlob");
    if (onlyIfAbsent)
        put.headers.push_back ("If-None-Match: *");
    put.bodyLength = 0;

    HttpSession session;
    const auto response = session.perform (put);
    if (! response.isSuccess())
        return formats::errorFrom (response, "upload empty blob");

    auto properties = formats::propertiesFromHeaders (response);
    properties.sizeBytes = 0;
    return properties;
}

//==============================================================================
Result<BlobProperties> BlockBlobClient::downloadToFile (const juce::File& target) const
{
    // The temporary file lies in the target's own folder, so that replacing
    // the target is a rename on one volume, never a copy.
    juce::TemporaryFile temporary (target, 0);
    std::int64_t written = 0;
    bool writeFailed = false;
    BlobProperties properties;

    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return localError ("download failed: the destination file could not be written");

        HttpRequest get;
        get.url = url.toString();
        get.onBody = [&] (const char* data, std::size_t bytes)
        {
            writeFailed = ! out.write (data, bytes);
            written += (std::int64_t) bytes;
            return ! writeFailed;
        };

        HttpSession session;
        const auto response = session.perform (get);
        if (writeFailed)
            return localError ("download failed: the destination file could not be written");
        if (! response.isSuccess())
            return formats::errorFrom (response, "download blob");

        properties = formats::propertiesFromHeaders (response);
        if (response.header ("content-length").empty() || written != properties.sizeBytes)
            return localError ("download failed: " + std::to_string (written) + " bytes arrived of "
                               + std::to_string (properties.sizeBytes) + " announced");

        out.flush();
        if (out.getStatus().failed())
            return localError ("download failed: the destination file could not be written");
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return localError ("download failed: the destination file could not be replaced");
    return properties;
}
} // namespace storage
