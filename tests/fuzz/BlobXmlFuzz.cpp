// The blob service's XML: listing pages and error documents. No input may
// crash the reader, no listed name may hold a NUL or a "." or ".." segment
// (names become paths under a local folder), and an error's message is one
// line.
//
// The listing reader is also held against the tree reader it replaced: what
// that one refused, it refuses; where both read a page, the pages are equal.
// It may refuse what the tree reader took (mismatched end tags, references to
// NUL, surrogates or past U+10FFFF, overlong or surrogate UTF-8, a NUL byte,
// anything after the document element, non-ASCII element names).

#include "BlobServiceFormats.h"
#include "../storage/DomListPageReference.h"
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

bool samePages (const storage::BlobListPage& a, const storage::BlobListPage& b)
{
    if (a.items.size() != b.items.size() || a.nextMarker != b.nextMarker || a.refusedNames != b.refusedNames)
        return false;
    for (std::size_t i = 0; i < a.items.size(); ++i)
    {
        const auto& x = a.items[i];
        const auto& y = b.items[i];
        if (x.name != y.name || x.sizeBytes != y.sizeBytes || x.lastModifiedMs != y.lastModifiedMs || x.etag != y.etag)
            return false;
    }
    return true;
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

    const auto byTree = storage::reference::parseListPageByDom (xml);
    if (! byTree.ok())
        fuzz::require (! page.ok(), "what the tree reader refused is refused");
    else if (page.ok())
        fuzz::require (samePages (page.get(), byTree.get()), "both readers read the same page");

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
