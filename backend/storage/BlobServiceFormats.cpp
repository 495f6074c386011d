#include "BlobServiceFormats.h"
#include "BlobNames.h"
#include "UntrustedXml.h"
#include "UtcTime.h"

#include <LogRedaction.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cctype>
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

// A name the service could not put into XML as it is comes percent-escaped
// (percent escapes only: a '+' is a plus). Empty when the escapes are broken.
std::optional<std::string> blobNameOf (const juce::XmlElement& blob, std::string& asWritten)
{
    auto* nameElement = blob.getChildByName ("Name");
    if (nameElement == nullptr)
        return std::nullopt;
    asWritten = nameElement->getAllSubText().toStdString();
    if (nameElement->getStringAttribute ("Encoded").equalsIgnoreCase ("true"))
        return blobnames::percentDecoded (asWritten);
    return asWritten;
}

// The service's error codes are short identifiers ("BlobNotFound"). The code
// goes into log lines as it stands, so anything else is not kept.
std::string errorCodeOrEmpty (const std::string& text)
{
    const bool identifier = ! text.empty() && text.size() <= 64
                         && std::all_of (text.begin(), text.end(),
                                         [] (char c) { return std::isalnum ((unsigned char) c) != 0; });
    return identifier ? text : std::string();
}

std::string firstLine (const std::string& text)
{
    return text.substr (0, text.find_first_of ("\r\n"));
}
} // namespace

Result<BlobListPage> parseListPage (const std::string& xml)
{
    auto parsed = UntrustedXml::parse (xml);
    if (parsed.root == nullptr || ! parsed.root->hasTagName ("EnumerationResults"))
    {
        BlobError e;
        e.message = parsed.root == nullptr ? "the answer is refused: " + parsed.refusal
                                           : std::string ("the answer is not a blob listing");
        return e;
    }

    const auto& root = parsed.root;
    BlobListPage page;
    page.nextMarker = childText (*root, "NextMarker");

    if (auto* blobs = root->getChildByName ("Blobs"))
    {
        for (auto* blob : blobs->getChildWithTagNameIterator ("Blob"))
        {
            std::string asWritten;
            const auto name = blobNameOf (*blob, asWritten);
            if (! name || blobnames::refusalOf (*name) != nullptr)
            {
                page.refusedNames.push_back (asWritten);
                continue;
            }

            BlobItem item;
            item.name = *name;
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
    error.errorCode = errorCodeOrEmpty (response.header ("x-ms-error-code"));

    if (! response.transportError.empty())
    {
        error.message = redactForLog (what + " failed: " + response.transportError);
        return error;
    }

    // The body is the service's word, not ours: only a plain error document
    // is read, and a refused or cut one just adds no detail.
    std::string detail;
    if (auto doc = UntrustedXml::parse (response.body); doc.root != nullptr)
    {
        if (error.errorCode.empty())
            error.errorCode = errorCodeOrEmpty (childText (*doc.root, "Code"));
        detail = firstLine (childText (*doc.root, "Message"));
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
