#include "BackendBaseUrl.h"

#include <mutex>

namespace backend
{
namespace
{
// The product talks to exactly one backend. Demo builds compile the stand-ins'
// address in instead; nothing at run time can redirect a shipped plug-in.
// The address is read through a volatile pointer, so it stays in the module
// as text the release checks can find (a folded constant could be built from
// immediates and leave no trace of which address a build carries).
#if defined (QM_SERVICE_OVERRIDE_URL)
const char* const volatile builtInBaseUrl = QM_SERVICE_OVERRIDE_URL;
#else
const char* const volatile builtInBaseUrl = "https://api.quillmere.app";
#endif

std::string withoutTrailingSlashes (std::string url)
{
    while (! url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

struct TestOverride
{
    std::mutex mutex;
    std::string url;
};

TestOverride& testOverride()
{
    static TestOverride instance;
    return instance;
}
} // namespace

std::string serviceBaseUrl()
{
    auto& o = testOverride();
    const std::scoped_lock lock (o.mutex);
    return o.url.empty() ? withoutTrailingSlashes (builtInBaseUrl) : o.url;
}

void setBaseUrlForTesting (const std::string& url)
{
    auto& o = testOverride();
    const std::scoped_lock lock (o.mutex);
    o.url = withoutTrailingSlashes (url);
}
} // namespace backend
