#include "ModulePin.h"

#include <dlfcn.h>

namespace platform
{
bool keepThisModuleLoaded() noexcept
{
    // Opening the already loaded file once more with RTLD_NODELETE marks it
    // so that no dlclose unmaps it any more. The handle is kept on purpose.
    Dl_info info {};
    if (dladdr (reinterpret_cast<void*> (&keepThisModuleLoaded), &info) == 0 || info.dli_fname == nullptr)
        return false;

    return dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}
} // namespace platform
