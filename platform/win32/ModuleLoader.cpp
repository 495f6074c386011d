/*
 * Wraps the Windows loader behind untyped handles. A UTF-8 path is converted to wide text for
 * LoadLibraryW, symbols come from GetProcAddress, and FreeLibrary releases a load. A null module
 * gives null or false.
 */
#include "ModuleLoader.h"

#include <windows.h>

namespace platform
{
namespace
{
std::wstring toWide (const std::string& utf8)
{
    if (utf8.empty())
        return {};
    const int length = MultiByteToWideChar (CP_UTF8, 0, utf8.data(), static_cast<int> (utf8.size()), nullptr, 0);
    std::wstring wide (static_cast<size_t> (length), L'\0');
    MultiByteToWideChar (CP_UTF8, 0, utf8.data(), static_cast<int> (utf8.size()), wide.data(), length);
    return wide;
}
} // namespace

void* loadModule (const std::string& utf8Path, std::string& error) noexcept
{
    try
    {
        HMODULE handle = LoadLibraryW (toWide (utf8Path).c_str());
        // error is written only on failure, so it keeps whatever the caller put in it when loading
        // succeeds.
        if (handle == nullptr)
            error = "LoadLibraryW failed with error " + std::to_string (GetLastError());
        return reinterpret_cast<void*> (handle);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* findModuleSymbol (void* module, const char* name) noexcept
{
    if (module == nullptr)
        return nullptr;
    return reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (module), name));
}

bool unloadModule (void* module) noexcept
{
    return module != nullptr && FreeLibrary (static_cast<HMODULE> (module)) != 0;
}
} // namespace platform
