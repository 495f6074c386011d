// The blob service's XML: listing pages and error documents. No input may
// crash the reader, no listed name may hold a NUL or a "." or ".." segment
// (names become paths under a local folder), and an error's message is one
// line.

#include "BlobServiceFormats.h"
#include "FuzzCheck.h"

namespace
{
bool hasDotSegment (const std::string& name)
{
    std::string::size_type start = 0;
    for (;;)
    {
        const auto slash = name.find_first_of ("/\\", start);
        const auto segment = name.substr (start, slash == std::string::npos ? std::string::npos : slash - start);
        if (segment == "." || segment == "..")
            return true;
        if (slash == std::string::npos)
            return false;
        start = slash + 1;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto xml = fuzz::textOf (data, size);

    const auto page = storage::formats::parseListPage (xml);
    if (page.ok())
    {
        for (const auto& item : page.get().items)
        {
            fuzz::require (item.name.find ('\0') == std::string::npos, "a listed name holds no NUL");
            fuzz::require (! hasDotSegment (item.name), "a listed name has no . or .. segment");
        }
    }

    storage::HttpResponse response;
    response.status = 403;
    response.body = xml;
    const auto error = storage::formats::errorFrom (response, "list blobs");
    fuzz::require (error.status == 403, "the status is kept");
    fuzz::require (error.message.rfind ("list blobs failed", 0) == 0, "the message names the operation");
    fuzz::require (error.message.find_first_of ("\r\n") == std::string::npos, "the message is one line");

    if (const auto ms = storage::formats::parseHttpDate (xml))
        fuzz::require (*ms % 1000 == 0, "an HTTP date has whole seconds");
    return 0;
}
