#pragma once

#include "ParsedTree.h"

#include <AzureUpload.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/** Size and last-modified time of one file of a listing. */
struct KnownFileInfo
{
    std::int64_t sizeBytes = 0;
    std::int64_t lastModified = 0;   ///< Unix milliseconds

    bool operator== (const KnownFileInfo& o) const noexcept { return sizeBytes == o.sizeBytes && lastModified == o.lastModified; }
    bool operator!= (const KnownFileInfo& o) const noexcept { return ! (*this == o); }
};

/** The files of one listing by relative path: an index over the listing's
    own blobs, which it shares, so that no path is stored twice. Read-only once
    built; any thread. */
class KnownFilesMap
{
public:
    KnownFilesMap() = default;

    /** Every file (not a marker, not an empty path) under the prefix; of two
        blobs with one relative path the later counts. */
    KnownFilesMap (std::shared_ptr<const std::vector<BlobInfo>> blobs, const std::string& prefix);

    std::size_t size() const noexcept   { return files; }
    bool empty() const noexcept         { return files == 0; }

    /** The file at the relative path, if the listing holds one. */
    std::optional<KnownFileInfo> find (std::string_view path) const noexcept;

    std::size_t count (std::string_view path) const noexcept   { return find (path) ? 1 : 0; }

    /** The file at the relative path; throws std::out_of_range if there is none. */
    KnownFileInfo at (std::string_view path) const;

private:
    std::string_view pathOf (std::size_t blobIndex) const noexcept;
    std::size_t slotOf (std::string_view path) const noexcept;

    std::shared_ptr<const std::vector<BlobInfo>> blobs;
    std::size_t prefixLength = 0;
    std::vector<std::size_t> slots;   // blob index + 1, 0 when free; open addressing, a power of two long
    std::size_t files = 0;
};

/** Change detection between two listings of one scope. Pure functions; any thread. */
namespace listing
{
    /** The known files of a listing: see KnownFilesMap. */
    KnownFilesMap buildKnownFilesMap (std::shared_ptr<const std::vector<BlobInfo>> blobs, const std::string& prefix);

    /** Marks the file nodes whose path is new (not in previous) or modified
        (other size or time), then gives every folder the strongest mark of its
        children. Touches nothing when no path changed. Returns whether any did. */
    bool computeFileChanges (ParsedTreeNode& root, const KnownFilesMap& previous,
                             const std::vector<BlobInfo>& blobs, const std::string& prefix);

    /** Over the blobs in listed order: full name, ":", size, ":", last-modified
        ms, "\n". Every blob counts, refused ones and markers included. */
    std::string listingSignature (const std::vector<BlobInfo>& blobs);
}
