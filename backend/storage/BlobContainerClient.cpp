#include "BlobContainerClient.h"
#include "BlobServiceFormats.h"
#include "HttpSession.h"

namespace storage
{
// Walks the pages of one listing over one connection.
class BlobContainerClient::Lister
{
public:
    Lister (const BlobContainerClient& c, const std::string& p) : client (c), prefix (p) {}

    Result<BlobListPage> page (const std::string& marker)
    {
        std::string parameters = "restype=container&comp=list";
        if (! prefix.empty())
            parameters += "&prefix=" + SasUrl::escapeComponent (prefix);
        if (! marker.empty())
            parameters += "&marker=" + SasUrl::escapeComponent (marker);
        if (client.pageSize > 0)
            parameters += "&maxresults=" + std::to_string (client.pageSize);

        HttpRequest request;
        request.url = client.url.toString (parameters);

        const auto response = session.perform (request);
        if (! response.isSuccess())
            return formats::errorFrom (response, "list blobs");

        if (auto parsed = formats::parseListPage (response.body))
            return std::move (*parsed);

        BlobError e;
        e.status = response.status;
        e.message = "list blobs failed: the answer is not a blob listing";
        return e;
    }

private:
    const BlobContainerClient& client;
    const std::string prefix;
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
    copy.pageSize = std::max (0, size);
    return copy;
}

BlockBlobClient BlobContainerClient::getBlockBlobClient (const std::string& blobName) const
{
    return BlockBlobClient (url.withBlobName (blobName));
}

Result<BlobListPage> BlobContainerClient::listBlobsPage (const std::string& prefix, const std::string& marker) const
{
    Lister lister (*this, prefix);
    return lister.page (marker);
}

Result<std::vector<BlobItem>> BlobContainerClient::listBlobs (const std::string& prefix) const
{
    Lister lister (*this, prefix);
    std::vector<BlobItem> all;
    std::string marker;

    for (;;)
    {
        auto page = lister.page (marker);
        if (! page)
            return page.getError();

        auto& items = page.get().items;
        all.insert (all.end(), std::make_move_iterator (items.begin()), std::make_move_iterator (items.end()));

        const auto& next = page.get().nextMarker;
        if (next.empty())
            return all;

        // A service that hands back the marker it was given would loop for ever.
        if (next == marker)
        {
            BlobError e;
            e.message = "list blobs failed: the service repeated its continuation marker";
            return e;
        }
        marker = next;
    }
}
} // namespace storage
