#pragma once

#include "ParsedTree.h"

#include <AzureUpload.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

/** Size and last-modified time of one file of a listing. */
struct KnownFileInfo
{
    std::int64_t sizeBytes = 0;
    std::int64_t lastModified = 0;   ///< Unix milliseconds

    bool operator== (const KnownFileInfo& o) const noexcept { return sizeBytes == o.sizeBytes && lastModified == o.lastModified; }
    bool operator!= (const KnownFileInfo& o) const noexcept { return ! (*this == o); }
};

/** Files of one listing by relative path. */
using KnownFilesMap = std::unordered_map<std::string, KnownFileInfo>;

/** Change detection between two listings of one scope. Pure functions; any thread. */
namespace listing
{
    /** Every file (not a marker, not an empty path) under the prefix; a later
        blob with the same relative path overwrites an earlier one. */
    KnownFilesMap buildKnownFilesMap (const std::vector<BlobInfo>& blobs, const std::string& prefix);

    /** Marks the file nodes whose path is new (not in previous) or modified
        (other size or time), then gives every folder the strongest mark of its
        children. Touches nothing when no path changed. Returns whether any did. */
    bool computeFileChanges (ParsedTreeNode& root, const KnownFilesMap& previous,
                             const std::vector<BlobInfo>& blobs, const std::string& prefix);

    /** Over the blobs in listed order: full name, ":", size, ":", last-modified
        ms, "\n". Every blob counts, refused ones and markers included. */
    std::string listingSignature (const std::vector<BlobInfo>& blobs);
}
