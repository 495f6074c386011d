// A checkout or billing-portal address as a server may send it: whatever it
// holds, it is opened only when it starts with the backend's own scheme and
// host (and port), followed by the end, a path, a query, a fragment or the
// scheme's own port, with nothing a browser would read as another host.

#include "BillingAddress.h"
#include "FuzzCheck.h"

#include <algorithm>
#include <cctype>

namespace
{
std::string lower (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
    return text;
}

void check (const std::string& address, const std::string& base, const char* ownPort)
{
    if (! pages::isBackendOwnAddress (address, base))
        return;

    fuzz::require (std::all_of (address.begin(), address.end(),
                                [] (unsigned char c) { return c > 0x20 && c < 0x7f && c != '\\'; }),
                   "an opened address is plain printable ASCII");

    const auto text = lower (address);
    fuzz::require (text.rfind (base, 0) == 0, "an opened address starts with the backend's base URL");

    const auto rest = text.substr (base.size());
    const auto authorityEnd = rest.find_first_of ("/?#");
    const auto authorityRest = rest.substr (0, authorityEnd);
    fuzz::require (authorityRest.empty() || authorityRest == std::string (":") + ownPort,
                   "nothing but the backend's own port follows its host");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto address = fuzz::textOf (data, size);
    check (address, "https://api.quillmere.app", "443");
    check (address, "http://127.0.0.1:47110", "47110");

    // The base URL itself comes from the build, but the check must hold up
    // whatever it is given there too.
    (void) pages::isBackendOwnAddress ("https://api.quillmere.app/portal", address);
    return 0;
}
