#pragma once

#include "BlobTypes.h"
#include "SasUrl.h"
#include "StorageResult.h"

#include <functional>
#include <memory>

namespace juce { class File; }

namespace storage
{
class BlobDownload;

/** One block blob, reached through a blob URL with its SAS (a blob-level
    grant, or a container grant with the blob's name added).

    Every call blocks its thread until the service has answered and builds its
    own connection, so one client may be used from several threads at once.
    Failures come back as BlobError values; nothing throws. */
class BlockBlobClient
{
public:
    /** Fails, sending nothing, when the text is not an acceptable SAS URL. */
    static Result<BlockBlobClient> fromUrl (const std::string& blobSasUrl);

    explicit BlockBlobClient (SasUrl blobUrl);

    //==============================================================================
    /** Size, ETag and last-modified time. A missing blob is a 404 failure;
        once shouldAbort answers true the call fails at once. */
    Result<BlobProperties> getProperties (const AbortTest& shouldAbort = {}) const;

    /** False only when the service answers 404; every other failure (an
        expired grant, no connection) is a failure, never "missing". */
    Result<bool> exists() const;

    //==============================================================================
    struct UploadOptions
    {
        /** Bytes of the file sent so far and the file's length; rising, the
            last call with sent == total. Called on the upload's own threads,
            one call at a time. */
        std::function<void (std::int64_t sent, std::int64_t total)> onProgress;

        /** Polled between blocks and while a request runs; true abandons the
            upload at once (nothing is committed). Any of the upload's threads. */
        std::function<bool()> shouldAbort;

        /** Commit only when no blob of this name exists yet (If-None-Match: *):
            an existing blob makes the upload fail with 409 BlobAlreadyExists. */
        bool onlyIfAbsent = false;

        /** Files up to this size go up in one Put Blob request; larger ones
            in blocks on several connections, which is faster from a few MiB
            up (on the local emulator too: 32 MiB in about two thirds of the
            time of one request). 0: always blocks. */
        std::int64_t singleRequestLimit = 8 * 1024 * 1024;

        /** Bytes per block at most. The service charges per request, so a
            large file goes in few large blocks, each streamed from disk; a
            smaller one is cut into one block per connection (no smaller than
            4 MiB unless this is). A block whose request fails on the way (a
            broken connection, a busy service) is sent again, up to three
            times, before the upload fails. 128 MiB on four connections sent
            1 GiB to the local emulator in about 6% less time than 64 MiB, and
            cost the emulator less work; 256 MiB gained nothing more. */
        std::int64_t blockSize = 128 * 1024 * 1024;

        /** Blocks sent at once, each on its own connection and thread. */
        int parallelBlocks = 4;
    };

    /** Uploads the file, in one request or in blocks committed as the blob's
        content, streaming it from disk: no more than one transfer buffer per
        connection is in memory, whatever the file's size. Until the commit
        the blob that was there stays as it was. Returns the new blob's
        properties. */
    Result<BlobProperties> uploadFromFile (const juce::File& source, const UploadOptions& options) const;

    /** Writes a zero-length blob (a folder marker, an empty file).
        shouldAbort is asked before the request, which is then not sent, and
        polled while it runs; true fails the call as cancelled. */
    Result<BlobProperties> uploadEmpty (bool onlyIfAbsent = false, const AbortTest& shouldAbort = {}) const;

    //==============================================================================
    /** Downloads the whole blob into target. The bytes go to a temporary file
        beside it, which replaces target only once complete and of the length
        the service announced; on any failure target is left as it was and no
        partial file remains. shouldAbort is polled while the bytes arrive:
        true abandons the download as a failure, with the same clean-up. */
    Result<BlobProperties> downloadToFile (const juce::File& target, const AbortTest& shouldAbort = {}) const;

    /** Starts a download whose body the caller reads in chunks. */
    Result<std::unique_ptr<BlobDownload>> openDownload() const;

    const SasUrl& getUrl() const noexcept { return url; }

private:
    SasUrl url;
};

/** The body of a blob being downloaded, read in chunks on one thread.
    Destroying it abandons the transfer. */
class BlobDownload
{
public:
    ~BlobDownload();

    /** What the service announced: length, ETag, last-modified time. */
    const BlobProperties& getProperties() const noexcept { return properties; }

    /** Up to maxBytes; 0 at the end of the body or once the transfer broke
        (then getError() tells why, also when fewer bytes came than announced). */
    std::size_t read (char* destination, std::size_t maxBytes);

    /** Set once the transfer has failed. */
    const std::optional<BlobError>& getError() const noexcept { return error; }

private:
    friend class BlockBlobClient;
    struct Body;
    BlobDownload (std::unique_ptr<Body>, BlobProperties);

    std::unique_ptr<Body> body;
    BlobProperties properties;
    std::int64_t received = 0;
    std::optional<BlobError> error;
};
} // namespace storage
