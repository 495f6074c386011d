#include "ShellApartment.h"

#include <objbase.h>

namespace platform
{
ShellApartment::ShellApartment() noexcept
    : entered (SUCCEEDED (CoInitializeEx (nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)))
{
}

ShellApartment::~ShellApartment()
{
    // Each successful CoInitializeEx (S_FALSE included) is matched once.
    if (entered)
        CoUninitialize();
}
} // namespace platform
