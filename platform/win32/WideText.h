#pragma once

// UTF-8 text to the wide text the Windows calls take. Only for this folder's
// implementation files, after <windows.h>.

#include <string>

namespace platform::win32
{
/** Invalid UTF-8 turns into the replacement character; empty in, empty out. */
inline std::wstring widen (const std::string& utf8)
{
    if (utf8.empty())
        return {};

    const auto length = MultiByteToWideChar (CP_UTF8, 0, utf8.data(), static_cast<int> (utf8.size()), nullptr, 0);
    std::wstring wide (static_cast<size_t> (length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar (CP_UTF8, 0, utf8.data(), static_cast<int> (utf8.size()), wide.data(), length);
    return wide;
}
} // namespace platform::win32
