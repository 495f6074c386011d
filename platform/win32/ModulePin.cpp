#include "ModulePin.h"

#include <windows.h>

namespace platform
{
bool keepThisModuleLoaded() noexcept
{
    // Any address inside this module names it; the pin holds it until the
    // process ends, whatever FreeLibrary calls follow.
    HMODULE module = nullptr;
    return GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                               reinterpret_cast<LPCWSTR> (&keepThisModuleLoaded), &module) != 0;
}
} // namespace platform
