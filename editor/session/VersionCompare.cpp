/*
 * Splits the text at dots into up to four clamped integers and compares the resulting arrays,
 * since std::array's < is lexicographic; for example, "0.7.6" becomes {0,7,6,0}, which is below
 * {0,7,6,1}.
 */
#include "VersionCompare.h"

#include <cctype>
#include <limits>

namespace version
{
namespace
{
/** One part from text[begin, end): white space, an optional sign, digits. */
long long readPart (const std::string& text, std::size_t begin, std::size_t end)
{
    auto i = begin;
    while (i < end && std::isspace (static_cast<unsigned char> (text[i])))
        ++i;

    auto negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';

    constexpr auto largest = std::numeric_limits<long long>::max();
    long long value = 0;
    for (; i < end && std::isdigit (static_cast<unsigned char> (text[i])); ++i)
    {
        const auto digit = text[i] - '0';
        // Clamps before overflow: once value exceeds (largest - digit) / 10, another digit would
        // pass the maximum, so value sticks at largest for any further digits.
        value = value > (largest - digit) / 10 ? largest : value * 10 + digit;
    }

    return negative ? -value : value;
}
} // namespace

Parts parseVersion (const std::string& text)
{
    Parts parts {};
    std::size_t begin = 0;

    for (auto& part : parts)
    {
        // After the last dot, begin is one past the end, so the remaining parts stay 0; "1." still
        // reads its empty second part as 0.
        if (begin > text.size())
            break;

        auto end = text.find ('.', begin);
        if (end == std::string::npos)
            end = text.size();

        part = readPart (text, begin, end);
        begin = end + 1;
    }

    return parts;
}

bool isVersionBelow (const std::string& a, const std::string& b)
{
    return parseVersion (a) < parseVersion (b);
}
} // namespace version
