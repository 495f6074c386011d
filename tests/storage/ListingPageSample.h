#pragma once

#include <cstddef>
#include <string>

namespace storage::samples
{
/** The text, the given number of times over. */
inline std::string repeat (const std::string& text, int times)
{
    std::string out;
    out.reserve (text.size() * (std::size_t) times);
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

/** A listing page around the given blob elements. */
inline std::string listingOf (const std::string& blobsXml, const std::string& nextMarker = {})
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><EnumerationResults ContainerName=\"c\"><Blobs>" + blobsXml
         + "</Blobs><NextMarker>" + nextMarker + "</NextMarker></EnumerationResults>";
}

/** A blob element of five bytes whose name element is nameXml. */
inline std::string blobNamed (const std::string& nameXml)
{
    return "<Blob>" + nameXml + "<Properties><Content-Length>5</Content-Length></Properties></Blob>";
}

/** A listing page as the service writes it, every property a blob has
    included: names under a few folders, every seventh percent-escaped, every
    501st with a ".." segment. */
inline std::string listingPage (int blobCount, int firstIndex = 0)
{
    std::string blobs;
    for (int i = firstIndex; i < firstIndex + blobCount; ++i)
    {
        const auto n = std::to_string (i);
        const auto name = i % 7 == 0 ? " Encoded=\"true\">users/u/p/%C3%A9t%C3%A9 " + n
                                     : ">users/u/p/d" + std::to_string (i % 13) + "/f" + n;
        blobs += "<Blob><Name" + name + (i % 501 == 0 ? "/../x" : ".wav")
               + "</Name><Properties><Creation-Time>Mon, 07 Dec 2026 10:00:00 GMT</Creation-Time>"
                 "<Last-Modified>Mon, 07 Dec 2026 10:" + std::to_string (10 + i % 50) + ":00 GMT</Last-Modified>"
                 "<Etag>0x8DB" + n + "</Etag><Content-Length>" + std::to_string (i * 1000) + "</Content-Length>"
                 "<Content-Type>audio/wav</Content-Type><Content-Encoding /><Content-Language /><Content-MD5 />"
                 "<Cache-Control /><BlobType>BlockBlob</BlobType><AccessTier>Hot</AccessTier>"
                 "<LeaseStatus>unlocked</LeaseStatus><LeaseState>available</LeaseState>"
                 "<ServerEncrypted>true</ServerEncrypted></Properties><OrMetadata /></Blob>";
    }
    return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><EnumerationResults ServiceEndpoint=\"http://127.0.0.1/\" "
           "ContainerName=\"c\"><Prefix>users/u/</Prefix><MaxResults>5000</MaxResults><Blobs>" + blobs
         + "</Blobs><NextMarker>2!100!MDAwMDE2</NextMarker></EnumerationResults>";
}
} // namespace storage::samples
