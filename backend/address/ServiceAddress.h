#pragma once

/** The service addresses compiled into a build. A build configured with
    QM_SERVICE_OVERRIDE_URL (the tests' and the demo's) carries the local
    stand-ins' address; any other carries the product's fixed addresses.

    Its own library, so that a module linked from the same objects can carry
    the product's addresses instead: its own copy of this file, compiled
    without the option, is linked first and the library's is never used. */
namespace serviceaddress
{
/** The backend's base URL as built in, perhaps with trailing slashes. */
const char* builtInBackendUrl() noexcept;

/** The stand-ins' base URL that takes the providers' place, or "". */
const char* builtInStandInUrl() noexcept;
} // namespace serviceaddress
