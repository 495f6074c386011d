#include "UtcTime.h"

namespace storage
{
std::int64_t utcSecondsSinceEpoch (int year, int month, int day, int hour, int minute, int second) noexcept
{
    // Days from the civil date, counting from a March-based year so that the
    // leap day falls at the end.
    std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yearOfEra = y - era * 400;
    const auto dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const auto dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const auto days = era * 146097 + dayOfEra - 719468;
    return ((days * 24 + hour) * 60 + minute) * 60 + second;
}
} // namespace storage
