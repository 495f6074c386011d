#include "ModuleLoader.h"

#include <dlfcn.h>

namespace platform
{
void* loadModule (const std::string& utf8Path, std::string& error) noexcept
{
    // RTLD_LOCAL keeps the module's symbols to itself, as a host loads plug-ins.
    void* handle = dlopen (utf8Path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* reason = dlerror();
        try { error = reason != nullptr ? reason : "dlopen failed"; } catch (...) {}
    }
    return handle;
}

void* findModuleSymbol (void* module, const char* name) noexcept
{
    return module != nullptr ? dlsym (module, name) : nullptr;
}

bool unloadModule (void* module) noexcept
{
    return module != nullptr && dlclose (module) == 0;
}
} // namespace platform
