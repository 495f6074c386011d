#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace storage
{
/** Polled while a request runs, from the thread that runs it; true stops the
    request at once and the call fails. Empty: never stops. The same test the
    uploads take in their options: a worker that must end when its page
    closes or the module unloads passes one, so it never waits out a stalled
    connection. */
using AbortTest = std::function<bool()>;

/** One blob of a listing. */
struct BlobItem
{
    std::string name;                  ///< full name, as the service lists it
    std::int64_t sizeBytes = 0;
    std::int64_t lastModifiedMs = 0;   ///< milliseconds since 1970-01-01 00:00:00 UTC
    std::string etag;                  ///< as the service writes it, quotes included
};

/** What the service tells about one blob. */
struct BlobProperties
{
    std::int64_t sizeBytes = 0;
    std::int64_t lastModifiedMs = 0;
    std::string etag;
};

/** One page of a listing and the marker of the next, empty after the last. */
struct BlobListPage
{
    std::vector<BlobItem> items;
    std::string nextMarker;

    /** Names of entries left out of items, as the service wrote them: names
        with a '.' or '..' segment or a NUL, empty names, and names whose
        escapes could not be read. Not safe to log as they are. */
    std::vector<std::string> refusedNames;
};
} // namespace storage
