#pragma once

#include "BlobTypes.h"
#include "HttpExchange.h"
#include "StorageResult.h"

#include <optional>
#include <string>

namespace storage
{
/** Reads the texts the blob service answers with: listing pages, dates,
    error documents. Pure functions; any thread. */
namespace formats
{
    /** An "EnumerationResults" document. Fails (status 0) when the text is
        not one, or is refused unread (see readListPage). Entries whose names
        may not reach a caller are left out and named in refusedNames; every
        name in items passes blobnames::refusalOf. */
    Result<BlobListPage> parseListPage (const std::string& xml);

    /** An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT") in ms since 1970 UTC. */
    std::optional<std::int64_t> parseHttpDate (const std::string& text);

    /** Properties from the headers of a blob's answer (HEAD or GET). */
    BlobProperties propertiesFromHeaders (const HttpResponse& response);

    /** The failure an answer (or the lack of one) stands for, with `what`
        (the operation, as "list blobs") in its message. An error code that
        is not a short identifier is left out: it is logged as it stands. */
    BlobError errorFrom (const HttpResponse& response, const std::string& what);
}
} // namespace storage
