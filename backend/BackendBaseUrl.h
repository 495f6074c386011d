#pragma once

#include <string>

namespace backend
{
/** The base URL of the backend service: scheme and host, no trailing slash.

    A shipped build always answers the product's fixed HTTPS address. A demo
    build may be configured with QM_SERVICE_OVERRIDE_URL to point at the local
    stand-ins, and tests set their own address through setBaseUrlForTesting().
    No user setting, file or environment variable changes it. Thread-safe. */
std::string serviceBaseUrl();

/** Tests only: every BackendClient created afterwards uses this address
    (trailing slashes are dropped). An empty string restores the built-in one.
    Clients that already exist keep the address they were created with. */
void setBaseUrlForTesting (const std::string& url);
} // namespace backend
