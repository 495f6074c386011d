#pragma once

#include <string>

namespace rawhttp
{
/** The text of an HTML page's first <title> element, spaces at either end
    trimmed; empty when the page has none. */
std::string pageTitle (const std::string& html);
} // namespace rawhttp
