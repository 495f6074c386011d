/*
 * Reads a file's size and last write time through a handle opened only for its attributes. It
 * returns nothing for a missing path, a directory or any failure, and gives the time as
 * nanoseconds since the Unix epoch.
 */
#include "FileStamp.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

#include "WideText.h"

namespace platform
{
std::optional<FileStamp> readFileStamp (const std::string& path) noexcept
{
    try
    {
        // No access to the data, only to the attributes: no sharing mode of
        // another opener refuses that.
        const auto handle = CreateFileW (win32::widen (path).c_str(), 0,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return std::nullopt;

        BY_HANDLE_FILE_INFORMATION info {};
        const bool asked = GetFileInformationByHandle (handle, &info) != 0;
        CloseHandle (handle);
        // Backup semantics let a directory open as well; its attribute turns it away here.
        if (! asked || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return std::nullopt;

        // FILETIME counts 100 ns steps from 1601-01-01.
        constexpr std::int64_t from1601To1970 = 116444736000000000LL;
        // The high and low halves join into one 64-bit count. A write exactly at the Unix epoch
        // gives ticks equal to from1601To1970 and so a stamp of 0; each further tick adds 100 ns.
        const auto ticks = static_cast<std::int64_t> ((static_cast<std::uint64_t> (info.ftLastWriteTime.dwHighDateTime) << 32)
                                                      | info.ftLastWriteTime.dwLowDateTime);
        const auto size = static_cast<std::int64_t> ((static_cast<std::uint64_t> (info.nFileSizeHigh) << 32)
                                                     | info.nFileSizeLow);
        return FileStamp { size, (ticks - from1601To1970) * 100 };
    }
    catch (...)
    {
        return std::nullopt;
    }
}
} // namespace platform
