#include "BlobServiceFormats.h"
#include "ListPageReader.h"
#include "UntrustedXml.h"
#include "UtcTime.h"

#include <LogRedaction.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <tuple>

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

// The service's error codes are short identifiers ("BlobNotFound"). The code
// goes into log lines as it stands, so anything else is not kept.
std::string errorCodeOrEmpty (const std::string& text)
{
    const bool identifier = ! text.empty() && text.size() <= 64
                         && std::all_of (text.begin(), text.end(),
                                         [] (char c) { return std::isalnum ((unsigned char) c) != 0; });
    return identifier ? text : std::string();
}

// The form the service writes, "Sun, 06 Nov 1994 08:49:37 GMT", read without
// sscanf (a listing page holds 5000 of them): day, year, hour, minute, second.
// Anything else is left to sscanf, which reads this form alike.
std::optional<std::tuple<int, int, int, int, int>> exactHttpDate (const std::string& text)
{
    const auto pattern = std::string_view ("aaa, 00 aaa 0000 00:00:00 GMT");
    if (text.size() != pattern.size())
        return std::nullopt;
    for (std::size_t i = 0; i < pattern.size(); ++i)
    {
        const auto c = static_cast<unsigned char> (text[i]);
        const bool fits = pattern[i] == 'a' ? std::isalpha (c) != 0
                        : pattern[i] == '0' ? std::isdigit (c) != 0
                                            : text[i] == pattern[i];
        if (! fits)
            return std::nullopt;
    }
    const auto number = [&] (std::size_t at, std::size_t digits)
    {
        int value = 0;
        for (std::size_t i = at; i < at + digits; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    return std::make_tuple (number (5, 2), number (12, 4), number (17, 2), number (20, 2), number (23, 2));
}

std::string firstLine (const std::string& text)
{
    return text.substr (0, text.find_first_of ("\r\n"));
}
} // namespace

Result<BlobListPage> parseListPage (const std::string& xml)
{
    return readListPage (xml);
}

std::optional<std::int64_t> parseHttpDate (const std::string& text)
{
    static const char* months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    char weekday[4] {}, month[4] {}, zone[4] {};
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;

    if (const auto exact = exactHttpDate (text))
    {
        std::memcpy (month, text.data() + 8, 3);
        std::tie (day, year, hour, minute, second) = *exact;
    }
    else if (std::sscanf (text.c_str(), "%3s, %d %3s %d %d:%d:%d %3s",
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
