#pragma once

#include <string>

namespace dragouttest
{
/** The grant at sasUrl with another signature: the storage refuses it, as it
    refuses a grant signed with a key it no longer has. */
inline std::string withWrongSignature (const std::string& sasUrl)
{
    const auto start = sasUrl.find ("sig=");
    if (start == std::string::npos)
        return sasUrl + "&sig=c2lnbmVk";
    const auto end = sasUrl.find ('&', start);
    return sasUrl.substr (0, start) + "sig=c2lnbmVk" + (end == std::string::npos ? std::string() : sasUrl.substr (end));
}
} // namespace dragouttest
