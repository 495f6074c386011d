#pragma once

#include <cstdint>
#include <functional>

namespace auth
{
/** Reads "now" as Unix time in whole seconds. Expiry decisions take one, so
    tests can pin the time they are judged at. */
using UnixClock = std::function<std::int64_t()>;

/** The wall clock: milliseconds since 1970 divided by 1000, truncated. */
std::int64_t currentUnixSeconds() noexcept;
} // namespace auth
