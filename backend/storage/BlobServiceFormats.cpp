#include "BlobServiceFormats.h"
#include "UtcTime.h"

#include <LogRedaction.h>
#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstring>

namespace storage::formats
{
namespace
{
std::string childText (const juce::XmlElement& parent, const char* name)
{
    if (auto* child = parent.getChildByName (name))
        return child->getAllSubText().toStdString();
    return {};
}

// A name the service could not put into XML as it is comes percent-escaped.
std::string blobNameOf (const juce::XmlElement& blob)
{
    auto* nameElement = blob.getChildByName ("Name");
    if (nameElement == nullptr)
        return {};
    const auto text = nameElement->getAllSubText();
    if (nameElement->getStringAttribute ("Encoded").equalsIgnoreCase ("true"))
        return juce::URL::removeEscapeChars (text).toStdString();
    return text.toStdString();
}

std::string firstLine (const std::string& text)
{
    return text.substr (0, text.find_first_of ("\r\n"));
}
} // namespace

std::optional<BlobListPage> parseListPage (const std::string& xml)
{
    auto root = juce::XmlDocument::parse (juce::String::fromUTF8 (xml.data(), (int) xml.size()));
    if (root == nullptr || ! root->hasTagName ("EnumerationResults"))
        return std::nullopt;

    BlobListPage page;
    page.nextMarker = childText (*root, "NextMarker");

    if (auto* blobs = root->getChildByName ("Blobs"))
    {
        for (auto* blob : blobs->getChildWithTagNameIterator ("Blob"))
        {
            BlobItem item;
            item.name = blobNameOf (*blob);
            if (auto* properties = blob->getChildByName ("Properties"))
            {
                item.sizeBytes = std::strtoll (childText (*properties, "Content-Length").c_str(), nullptr, 10);
                item.lastModifiedMs = parseHttpDate (childText (*properties, "Last-Modified")).value_or (0);
                item.etag = childText (*properties, "Etag");
            }
            page.items.push_back (std::move (item));
        }
    }
    return page;
}

std::optional<std::int64_t> parseHttpDate (const std::string& text)
{
    static const char* months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    char weekday[4] {}, month[4] {}, zone[4] {};
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;

    if (std::sscanf (text.c_str(), "%3s, %d %3s %d %d:%d:%d %3s",
                     weekday, &day, month, &year, &hour, &minute, &second, zone) != 8
        || std::strcmp (zone, "GMT") != 0)
        return std::nullopt;

    unsigned monthNumber = 0;
    for (unsigned i = 0; i < 12; ++i)
        if (std::strcmp (month, months[i]) == 0)
            monthNumber = i + 1;

    if (monthNumber == 0 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;

    return utcSecondsSinceEpoch (year, (int) monthNumber, day, hour, minute, second) * 1000;
}

BlobProperties propertiesFromHeaders (const HttpResponse& response)
{
    BlobProperties p;
    p.etag = response.header ("etag");
    p.lastModifiedMs = parseHttpDate (response.header ("last-modified")).value_or (0);

    // A whole-blob GET names the length in Content-Length; a HEAD does too.
    p.sizeBytes = std::strtoll (response.header ("content-length").c_str(), nullptr, 10);
    return p;
}

BlobError errorFrom (const HttpResponse& response, const std::string& what)
{
    BlobError error;
    error.status = response.transportError.empty() ? response.status : 0;
    error.errorCode = response.header ("x-ms-error-code");

    if (! response.transportError.empty())
    {
        error.message = redactForLog (what + " failed: " + response.transportError);
        return error;
    }

    std::string detail;
    if (auto doc = juce::XmlDocument::parse (juce::String::fromUTF8 (response.body.data(), (int) response.body.size())))
    {
        if (error.errorCode.empty())
            error.errorCode = childText (*doc, "Code");
        detail = firstLine (childText (*doc, "Message"));
    }

    error.message = what + " failed";
    if (! detail.empty())
        error.message += ": " + detail;
    error.message = redactForLog (error.message);
    return error;
}
} // namespace storage::formats

namespace storage
{
std::string BlobError::describe() const
{
    if (status == 0)
        return message;
    return "HTTP " + std::to_string (status) + (errorCode.empty() ? "" : " " + errorCode) + ": " + message;
}
} // namespace storage
