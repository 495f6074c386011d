#pragma once

#include <string>

namespace backend
{
/** An e-mail address as the log may show it: the first character of the
    local part and the domain, "a***@example.com". Text without an "@" is
    masked whole. Lets a support reader tell requests apart without the log
    holding anyone's address. */
std::string maskEmailForLog (const std::string& email);
} // namespace backend
