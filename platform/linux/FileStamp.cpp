/*
 * Reads a regular file's size and last-write time with stat. Directories and other non-regular
 * files give nothing.
 */
#include "FileStamp.h"

#include <sys/stat.h>

namespace platform
{
std::optional<FileStamp> readFileStamp (const std::string& path) noexcept
{
    struct stat info {};
    if (::stat (path.c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
        return std::nullopt;

    // For example, 2 s plus 5 ns gives 2000000005.
    return FileStamp { static_cast<std::int64_t> (info.st_size),
                       static_cast<std::int64_t> (info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec };
}
} // namespace platform
