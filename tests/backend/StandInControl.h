#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace backendtests
{
struct PlainHttpAnswer
{
    int status = 0;
    std::string body;
};

/** A blocking HTTP/1.1 request to a loopback address, for test set-up (the
    stand-ins' controls, blob uploads through a SAS URL). Throws when there
    is no answer. */
PlainHttpAnswer plainHttp (const std::string& method, const std::string& url,
                           const std::vector<std::string>& headers, const std::string& body);

/** The stand-in backend's test controls ("/__test/..."), called synchronously
    from the test's thread. The address comes from QM_BACKEND_URL, which the
    stand-ins' CTest fixture sets. */
class StandInControl
{
public:
    struct LoggedRequest
    {
        std::string method;
        std::string path;
        std::string query;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;

        std::vector<std::string> headerValues (const std::string& name) const;
    };

    struct IssuedToken
    {
        std::string provider;
        std::string accessToken;
        std::string email;
        std::string refreshToken;   // empty for GitHub's
        std::string userId;
    };

    StandInControl();

    /** Empty when the stand-ins were not started for this test. */
    const std::string& getBaseUrl() const noexcept { return baseUrl; }

    void reset();
    void configure (const juce::var& settings);

    /** For the next count requests to path: answer status with body (a JSON
        object or array as text, or any text), or drop the connection. */
    void answerNext (const std::string& path, int status, const std::string& body, int count = 1);
    void dropNext (const std::string& path, int count = 1);
    void delayNext (const std::string& path, int delayMs, int count);

    std::vector<LoggedRequest> requestsTo (const std::string& path);

    /** A signed-in provider token; email picks the user (empty: the default one). */
    IssuedToken issueToken (const std::string& provider, const std::string& email = {});

private:
    juce::var call (const std::string& method, const std::string& path, const juce::var& body = {});

    std::string baseUrl;
};
} // namespace backendtests
