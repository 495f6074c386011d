/*
 * Performs one request through libcurl's easy interface. The header lines become a curl list, and
 * the options refuse redirects and non-HTTP protocols and bound the whole transfer. collect
 * gathers the body up to 4 MiB. Any failure before or during the transfer, or an exception out of
 * fetch, gives a result whose answered is false.
 */
#include "HttpFetch.h"

#include <curl/curl.h>

#include <memory>

namespace platform
{
namespace
{
// Answers of the sign-in's endpoints are small JSON documents.
constexpr size_t maxBodyBytes = 4 * 1024 * 1024;

struct EasyDeleter  { void operator() (CURL* h) const noexcept { curl_easy_cleanup (h); } };
struct SlistDeleter { void operator() (curl_slist* l) const noexcept { curl_slist_free_all (l); } };

// The write callback that curl calls with each chunk. user is the std::string given as
// CURLOPT_WRITEDATA.
size_t collect (char* data, size_t size, size_t count, void* user) noexcept
{
    auto& body = *static_cast<std::string*> (user);
    const auto bytes = size * count;
    // A body past the limit ends as no answer, never as a truncated body.
    if (body.size() + bytes > maxBodyBytes)
        return 0;   // stops the transfer
    try
    {
        body.append (data, bytes);
    }
    catch (...)
    {
        // An allocation failure is not let out into curl's C code. Returning 0 aborts the transfer
        // instead.
        return 0;
    }
    return bytes;
}

HttpFetchResult fetch (const std::string& method, const std::string& url, const std::vector<std::string>& headers,
                       const std::string& body, int timeoutMs)
{
    HttpFetchResult result;
    std::unique_ptr<CURL, EasyDeleter> easy (curl_easy_init());
    if (easy == nullptr)
        return result;

    std::unique_ptr<curl_slist, SlistDeleter> headerList;
    for (const auto& line : headers)
    {
        auto* extended = curl_slist_append (headerList.get(), line.c_str());
        // The list built so far is still owned here and is freed on return.
        if (extended == nullptr)
            return result;
        // Release before reset: when extended is the same head as before, reset alone would free
        // the very list it is meant to keep.
        headerList.release();
        headerList.reset (extended);
    }

    auto* h = easy.get();
    std::string received;
    // CURLOPT_NOSIGNAL keeps curl's time-out handling off signals, which other threads of the host
    // process could receive.
    bool ok = curl_easy_setopt (h, CURLOPT_URL, url.c_str()) == CURLE_OK
           && curl_easy_setopt (h, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
           && curl_easy_setopt (h, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK
           && curl_easy_setopt (h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
           && curl_easy_setopt (h, CURLOPT_TIMEOUT_MS, static_cast<long> (timeoutMs)) == CURLE_OK
           && curl_easy_setopt (h, CURLOPT_HTTPHEADER, headerList.get()) == CURLE_OK
           && curl_easy_setopt (h, CURLOPT_WRITEFUNCTION, collect) == CURLE_OK
           && curl_easy_setopt (h, CURLOPT_WRITEDATA, &received) == CURLE_OK;

    // POSTFIELDS does not copy the body, which stays alive in the caller until perform returns.
    // Any method other than GET or POST fails before anything is sent.
    if (ok && method == "POST")
        ok = curl_easy_setopt (h, CURLOPT_POST, 1L) == CURLE_OK
          && curl_easy_setopt (h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t> (body.size())) == CURLE_OK
          && curl_easy_setopt (h, CURLOPT_POSTFIELDS, body.data()) == CURLE_OK;
    else if (ok && method != "GET")
        ok = false;

    if (! ok || curl_easy_perform (h) != CURLE_OK)
        return result;

    long status = 0;
    // An error status such as 404 still counts as answered, with its body kept.
    curl_easy_getinfo (h, CURLINFO_RESPONSE_CODE, &status);
    result.answered = true;
    result.status = static_cast<int> (status);
    result.body = std::move (received);
    return result;
}
} // namespace

HttpFetchResult httpFetch (const std::string& method, const std::string& url, const std::vector<std::string>& headers,
                           const std::string& body, int timeoutMs) noexcept
{
    try
    {
        return fetch (method, url, headers, body, timeoutMs);
    }
    catch (...)
    {
        return {};
    }
}
} // namespace platform
