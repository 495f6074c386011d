#pragma once

#include <string>

namespace backendtests
{
/** The text the user sees when no answer came from the backend at all. */
inline const std::string networkError = "Network error \xE2\x80\x94 could not connect to server";
} // namespace backendtests
