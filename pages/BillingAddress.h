#pragma once

#include <string>

namespace pages
{
/** True when a checkout or billing-portal address from the backend may be
    opened in the browser: it has exactly the scheme, host and port of the
    backend's own base URL (letter case aside), no user-info part, and
    nothing a browser could read another way than this check does (white
    space, control characters, backslashes, bytes outside ASCII). The
    product's base URL is https, so only https pages of the backend's host
    pass there.

    A reply of a compromised or impersonated server must not be able to send
    the user to a look-alike payment page. Pure; any thread. */
bool isBackendOwnAddress (const std::string& address, const std::string& backendBaseUrl);
} // namespace pages
