#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz
{
/** Stops the run with the input that broke a property, so libFuzzer saves it. */
inline void require (bool holds, const char* property)
{
    if (! holds)
    {
        std::fprintf (stderr, "fuzz property broken: %s\n", property);
        std::abort();
    }
}

/** For targets whose every check reads as its own property in the source:
    the abort's stack names the line. */
inline void require (bool holds)
{
    require (holds, "see the failing check's line");
}

inline std::string textOf (const std::uint8_t* data, std::size_t size)
{
    return std::string (reinterpret_cast<const char*> (data), size);
}

/** Hands out the input piece by piece: single bytes for choices, the rest as text. */
class InputReader
{
public:
    InputReader (const std::uint8_t* d, std::size_t n) : data (d), size (n) {}

    std::uint8_t byte() { return at < size ? data[at++] : 0; }

    /** Up to the next byte equal to separator (dropped), or to the end. */
    std::string until (char separator)
    {
        std::string out;
        while (at < size && static_cast<char> (data[at]) != separator)
            out += static_cast<char> (data[at++]);
        if (at < size)
            ++at;
        return out;
    }

    std::string rest()
    {
        std::string out (reinterpret_cast<const char*> (data) + at, size - at);
        at = size;
        return out;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};
} // namespace fuzz
