#include "ServiceAddress.h"

namespace serviceaddress
{
namespace
{
// Nothing at run time can redirect a shipped plug-in. The addresses are read
// through volatile pointers, so they stay in the module as text the release
// checks can find (a folded constant could be built from immediates and
// leave no trace of which address a build carries).
#if defined (QM_SERVICE_OVERRIDE_URL)
const char* const volatile backendUrl = QM_SERVICE_OVERRIDE_URL;
const char* const volatile standInUrl = QM_SERVICE_OVERRIDE_URL;
#else
const char* const volatile backendUrl = "https://api.quillmere.app";
const char* const volatile standInUrl = "";
#endif
} // namespace

const char* builtInBackendUrl() noexcept
{
    return backendUrl;
}

const char* builtInStandInUrl() noexcept
{
    return standInUrl;
}
} // namespace serviceaddress
