#pragma once

#include <array>
#include <string>

/** Plug-in versions as the backend sends them ("0.7.6.1"): four numbers split
    at ".", compared from the first. Pure functions; any text is accepted. */
namespace version
{
using Parts = std::array<long long, 4>;

/** Reads at most four parts, each as a decimal integer with leading white
    space and a sign allowed and trailing characters ignored. A missing part,
    or one that does not begin with a number ("v1", an empty part between two
    dots), is 0; values beyond the range of Parts' elements are clamped. */
Parts parseVersion (const std::string& text);

/** True when a is below b: the first part that differs is smaller in a. */
bool isVersionBelow (const std::string& a, const std::string& b);
} // namespace version
