#include "LogFileAccess.h"

#include <cstdlib>

#include <fcntl.h>
#include <io.h>

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

#include "WideText.h"

namespace platform
{
using win32::widen;
namespace
{
std::string narrow (const std::wstring& wide)
{
    const auto length = WideCharToMultiByte (CP_UTF8, 0, wide.data(), static_cast<int> (wide.size()),
                                             nullptr, 0, nullptr, nullptr);
    std::string utf8 (static_cast<size_t> (length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte (CP_UTF8, 0, wide.data(), static_cast<int> (wide.size()), utf8.data(), length,
                             nullptr, nullptr);
    return utf8;
}
} // namespace

std::optional<std::string> environmentVariable (const char* name)
{
    if (const auto* value = _wgetenv (widen (name).c_str()))
        return narrow (value);
    return std::nullopt;
}

std::FILE* openForAppending (const std::string& path) noexcept
{
    try
    {
        // Append-only access: with FILE_APPEND_DATA and no FILE_WRITE_DATA the
        // system puts every write at the end of the file as it is then, so
        // two processes appending at once cannot write over each other's
        // lines (the CRT's "a" mode moves to the end and then writes, two
        // steps another process can come between). Shared for reading,
        // writing and deletion, so other hosts append too and a reader or an
        // account deletion is never refused.
        const auto handle = CreateFileW (widen (path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return nullptr;

        // The descriptor owns the handle from here, and the stream the descriptor.
        const auto descriptor = _open_osfhandle (reinterpret_cast<intptr_t> (handle), _O_APPEND | _O_BINARY);
        if (descriptor == -1)
        {
            CloseHandle (handle);
            return nullptr;
        }

        auto* stream = _fdopen (descriptor, "ab");
        if (stream == nullptr)
            _close (descriptor);
        return stream;
    }
    catch (...)
    {
        return nullptr;
    }
}
} // namespace platform
