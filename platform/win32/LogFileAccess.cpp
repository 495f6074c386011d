#include "LogFileAccess.h"

#include <cstdlib>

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
        // _wfopen shares the file for reading and writing, as fopen does.
        return _wfopen (widen (path).c_str(), L"ab");
    }
    catch (...)
    {
        return nullptr;
    }
}
} // namespace platform
