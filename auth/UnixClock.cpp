/*
 * Reads the wall clock as milliseconds since 1970 and truncates them to whole Unix seconds.
 */
#include "UnixClock.h"

#include <juce_core/juce_core.h>

namespace auth
{
std::int64_t currentUnixSeconds() noexcept
{
    return static_cast<std::int64_t> (juce::Time::currentTimeMillis() / 1000);
}
} // namespace auth
