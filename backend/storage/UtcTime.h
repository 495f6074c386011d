#pragma once

#include <cstdint>

namespace storage
{
/** Seconds since 1970-01-01 00:00:00 UTC of a UTC calendar time (proleptic
    Gregorian; month 1-12). Pure arithmetic, the same on every platform. */
std::int64_t utcSecondsSinceEpoch (int year, int month, int day, int hour, int minute, int second) noexcept;
} // namespace storage
