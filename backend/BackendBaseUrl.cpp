#include "BackendBaseUrl.h"

#include <mutex>

namespace backend
{
namespace
{
// The product talks to exactly one backend. Demo builds compile the stand-ins'
// address in instead; nothing at run time can redirect a shipped plug-in.
#if defined (QM_SERVICE_OVERRIDE_URL)
constexpr const char* builtInBaseUrl = QM_SERVICE_OVERRIDE_URL;
#else
constexpr const char* builtInBaseUrl = "https://api.quillmere.app";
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
