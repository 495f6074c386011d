/*
 * Resolves the backend base URL: a test override, kept under a mutex in a function-local static,
 * wins over the built-in address, and both lose their trailing slashes.
 */
#include "BackendBaseUrl.h"

#include "ServiceAddress.h"

#include <mutex>

namespace backend
{
namespace
{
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
    // An empty override means none, so setting "" restores the built-in address.
    return o.url.empty() ? withoutTrailingSlashes (serviceaddress::builtInBackendUrl()) : o.url;
}

void setBaseUrlForTesting (const std::string& url)
{
    auto& o = testOverride();
    const std::scoped_lock lock (o.mutex);
    o.url = withoutTrailingSlashes (url);
}
} // namespace backend
