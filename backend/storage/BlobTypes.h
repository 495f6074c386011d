#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace storage
{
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
