/*
 * Opens a blob's GET as a body stream and checks it as it is read. openDownload refuses a failed
 * head or a missing length. read turns a transport error or an early end into a stored error, and
 * once an error is stored every read returns 0.
 */
#include "BlockBlobClient.h"
#include "BlobServiceFormats.h"
#include "HttpBodyStream.h"

namespace storage
{
struct BlobDownload::Body
{
    explicit Body (HttpRequest request) : stream (std::move (request)) {}
    HttpBodyStream stream;
};

Result<std::unique_ptr<BlobDownload>> BlockBlobClient::openDownload() const
{
    HttpRequest get;
    get.url = url.toString();

    auto body = std::make_unique<BlobDownload::Body> (std::move (get));
    const auto& head = body->stream.getHead();
    if (! (head.status >= 200 && head.status <= 299) || ! head.transportError.empty())
        return formats::errorFrom (head, "download blob");

    // read compares the bytes received with the size taken from these headers, so a download with
    // no announced length is refused here.
    if (head.header ("content-length").empty())
    {
        BlobError e;
        e.message = "download blob failed: the service announced no length";
        return e;
    }

    auto properties = formats::propertiesFromHeaders (head);
    return std::unique_ptr<BlobDownload> (new BlobDownload (std::move (body), properties));
}

BlobDownload::BlobDownload (std::unique_ptr<Body> b, BlobProperties p)
    : body (std::move (b)), properties (std::move (p))
{
}

BlobDownload::~BlobDownload() = default;

std::size_t BlobDownload::read (char* destination, std::size_t maxBytes)
{
    if (error || maxBytes == 0)
        return 0;

    const auto n = body->stream.read (destination, maxBytes);
    received += (std::int64_t) n;

    const auto& head = body->stream.getHead();
    if (! head.transportError.empty())
    {
        error = formats::errorFrom (head, "download blob");
        return 0;
    }

    // An end of the body with fewer bytes than announced, for example 60 of 100, is stored as a
    // failure; bytes returned by earlier reads stay returned.
    if (n == 0 && received != properties.sizeBytes)
    {
        BlobError e;
        e.message = "download blob failed: " + std::to_string (received) + " bytes arrived of "
                  + std::to_string (properties.sizeBytes) + " announced";
        error = e;
    }
    return n;
}
} // namespace storage
