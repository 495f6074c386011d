#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform
{
/** What a file holds, as far as its size and last write tell without reading
    it: two stamps that differ mean the file was written between them. */
struct FileStamp
{
    std::int64_t sizeBytes = 0;
    std::int64_t modifiedNs = 0;   ///< last write, nanoseconds since 1970-01-01 UTC (as fine as the file system keeps it)

    bool operator== (const FileStamp& o) const noexcept { return sizeBytes == o.sizeBytes && modifiedNs == o.modifiedNs; }
    bool operator!= (const FileStamp& o) const noexcept { return ! (*this == o); }
};

/** The stamp of the regular file at path (UTF-8), read from the file itself:
    on Windows through a handle, because the directory entry of one of a
    file's hard links keeps the size and time it had when it was last written
    through that name. Nothing when there is no such file or it cannot be
    asked; a file another program holds open is asked all the same. Any
    thread. */
std::optional<FileStamp> readFileStamp (const std::string& path) noexcept;
} // namespace platform
