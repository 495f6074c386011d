#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace storage
{
/** One request to the blob service, as the transport sends it. */
struct HttpRequest
{
    std::string method = "GET";          ///< "GET", "HEAD" or "PUT"
    std::string url;                     ///< with its SAS; never logged as it is
    std::vector<std::string> headers;    ///< "Name: value" lines

    /** The PUT body: its exact length, and a reader that fills up to n bytes
        and answers how many it wrote, or -1 to fail the request. */
    std::int64_t bodyLength = 0;
    std::function<std::int64_t (char*, std::size_t)> readBody;

    /** Where the body of a 2xx answer goes (false stops the transfer). Without
        it the body is collected in HttpResponse::body. Error bodies are always
        collected there. */
    std::function<bool (const char*, std::size_t)> onBody;

    /** Request-body bytes sent so far; false stops the transfer. Called often. */
    std::function<bool (std::int64_t)> onUploadProgress;

    /** Polled during the transfer; true stops it. */
    std::function<bool()> shouldAbort;
};

/** The answer, or why none came. */
struct HttpResponse
{
    int status = 0;                                ///< 0 when no complete answer came
    std::map<std::string, std::string> headers;    ///< names in lower case
    std::string body;
    std::string transportError;                    ///< set when the transfer failed
    bool aborted = false;                          ///< stopped by one of the request's callbacks

    bool isSuccess() const noexcept { return transportError.empty() && status >= 200 && status <= 299; }

    std::string header (const std::string& lowerCaseName) const
    {
        const auto it = headers.find (lowerCaseName);
        return it == headers.end() ? std::string() : it->second;
    }
};

/** The one service version every request names. */
inline constexpr const char* blobServiceVersion = "2021-08-06";

/** Error bodies are short XML documents: the first this many bytes are kept
    and the rest is not read (the connection is dropped). */
inline constexpr std::size_t maxErrorBodyBytes = 64 * 1024;

/** A successful answer collected in HttpResponse::body (a listing page: 5000
    blobs are a few MB) fails with responseTooLargeText once it passes this;
    bodies given to HttpRequest::onBody are the caller's to bound. */
inline constexpr std::size_t maxCollectedBodyBytes = 16 * 1024 * 1024;

/** The transportError of an answer that passed maxCollectedBodyBytes. */
inline constexpr const char* responseTooLargeText = "Response too large (over 16 MiB)";

/** Upload progress is reported at most once per this many bytes (and at the
    end), so that a caller who posts each report to the message thread does
    not flood it. */
inline constexpr std::int64_t progressStepBytes = 256 * 1024;
} // namespace storage
