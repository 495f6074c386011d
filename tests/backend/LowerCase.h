#pragma once

#include <cctype>
#include <string>

namespace backendtests
{
/** ASCII lower case, for comparing header names as HTTP does. */
inline std::string lowerCase (std::string text)
{
    for (auto& c : text)
        c = static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
    return text;
}
} // namespace backendtests
