#include "LogText.h"

#include "LogRedaction.h"

namespace backend
{
std::string maskEmailForLog (const std::string& email)
{
    const auto at = email.rfind ('@');
    if (at == std::string::npos)
        return email.empty() ? std::string() : std::string ("***");

    // Only an ASCII first character is kept: half of a UTF-8 sequence would not be text.
    const bool keepFirst = at > 0 && static_cast<unsigned char> (email[0]) < 0x80;
    const auto firstCharacter = keepFirst ? email.substr (0, 1) : std::string();
    return redactForLog (firstCharacter + "***" + email.substr (at));
}
} // namespace backend
