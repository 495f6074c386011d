#include "../HttpSession.h"
#include "CurlTransfer.h"

namespace storage
{
struct HttpSession::Impl
{
    CURL* curl = nullptr;
    ~Impl() { if (curl != nullptr) curl_easy_cleanup (curl); }
};

HttpSession::HttpSession() : impl (std::make_unique<Impl>())
{
    CurlTransfer::initialiseCurl();
    impl->curl = curl_easy_init();
}

HttpSession::~HttpSession() = default;

HttpResponse HttpSession::perform (const HttpRequest& request)
{
    HttpResponse response;
    if (impl->curl == nullptr)
    {
        response.transportError = "no HTTP handle could be made";
        return response;
    }

    // reset keeps the open connections, the DNS cache and the TLS sessions.
    curl_easy_reset (impl->curl);

    try
    {
        CurlTransfer transfer (request, response);
        if (transfer.applyTo (impl->curl))
            transfer.finish (curl_easy_perform (impl->curl));
    }
    catch (const std::exception& e)
    {
        // A callback of the caller threw; it must not unwind through curl's frames,
        // so the callbacks catch, but a failing allocation here is still possible.
        response.transportError = e.what();
    }
    return response;
}
} // namespace storage
