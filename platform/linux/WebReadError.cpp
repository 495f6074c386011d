#include "WebReadError.h"

namespace platform
{
// libcurl carries the stream here, and the stream keeps curl's verdict.
void clearWebReadError() noexcept
{
}

unsigned long takeWebReadError() noexcept
{
    return 0;
}
} // namespace platform
