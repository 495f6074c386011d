#include "WebReadError.h"

#include <windows.h>
#include <wininet.h>

namespace platform
{
void clearWebReadError() noexcept
{
    SetLastError (ERROR_SUCCESS);
}

unsigned long takeWebReadError() noexcept
{
    // Only WinINet's own codes count: they are what a failed InternetReadFile
    // leaves, and nothing else a clean end may have left behind is taken for
    // a failure.
    const auto code = GetLastError();
    return code > INTERNET_ERROR_BASE && code <= INTERNET_ERROR_LAST ? code : 0;
}
} // namespace platform
