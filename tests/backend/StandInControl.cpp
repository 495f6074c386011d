#include "StandInControl.h"
#include "LowerCase.h"

#include <stdexcept>

namespace backendtests
{
namespace
{
// Builds a JSON object from key/value pairs; the returned var holds the new DynamicObject by
// reference count.
juce::var objectOf (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto* object = new juce::DynamicObject();
    for (const auto& [key, value] : members)
        object->setProperty (key, value);
    return juce::var (object);
}
} // namespace

// Names match without regard to case, so "content-type" finds "Content-Type". Every match is
// returned in the order received, and the result is empty when none matches.
std::vector<std::string> StandInControl::LoggedRequest::headerValues (const std::string& name) const
{
    std::vector<std::string> values;
    for (const auto& [key, value] : headers)
        if (lowerCase (key) == lowerCase (name))
            values.push_back (value);
    return values;
}

// Left empty when the variable is unset; call then throws before anything is sent.
StandInControl::StandInControl()
{
    if (const auto* url = std::getenv ("QM_BACKEND_URL"))
        baseUrl = url;
}

PlainHttpAnswer plainHttp (const std::string& method, const std::string& url,
                           const std::vector<std::string>& headers, const std::string& body)
{
    // One HTTP/1.1 exchange over a socket, kept apart from the client under
    // test and its transport.
    const auto schemeEnd = url.find ("://");
    const auto pathStart = schemeEnd == std::string::npos ? std::string::npos : url.find ('/', schemeEnd + 3);
    const auto hostAndPort = schemeEnd == std::string::npos ? std::string() : url.substr (schemeEnd + 3, pathStart - schemeEnd - 3);
    const auto target = pathStart == std::string::npos ? std::string ("/") : url.substr (pathStart);
    const auto colon = hostAndPort.rfind (':');
    if (colon == std::string::npos)
        throw std::runtime_error ("not a loopback address with a port: " + url);

    std::string request = method + " " + target + " HTTP/1.1\r\nHost: " + hostAndPort + "\r\n";
    for (const auto& header : headers)
        request += header + "\r\n";
    // Content-Length is always sent, as 0 for an empty body. "Connection: close" lets the read
    // loop end when the server closes.
    request += "Content-Length: " + std::to_string (body.size()) + "\r\nConnection: close\r\n\r\n" + body;

    juce::StreamingSocket socket;
    // Waits at most 10 s to connect; a write that sends fewer bytes than the request counts as
    // unreachable.
    if (! socket.connect (hostAndPort.substr (0, colon), std::stoi (hostAndPort.substr (colon + 1)), 10000)
        || socket.write (request.data(), static_cast<int> (request.size())) != static_cast<int> (request.size()))
        throw std::runtime_error ("cannot reach " + hostAndPort);

    std::string answer;
    char chunk[8192];
    // Reads until the server closes (read returns 0), a read fails, or 10 s pass with nothing to
    // read.
    while (socket.waitUntilReady (true, 10000) == 1)
    {
        const auto n = socket.read (chunk, static_cast<int> (sizeof (chunk)), false);
        if (n <= 0)
            break;
        answer.append (chunk, static_cast<std::size_t> (n));
    }

    const auto headEnd = answer.find ("\r\n\r\n");
    // Only an HTTP/1.1 status line is accepted. The status is the three digits at offset 9, so
    // "HTTP/1.1 404 Not Found" gives 404. The body is everything after the blank line and is not
    // de-chunked.
    if (answer.rfind ("HTTP/1.1 ", 0) != 0 || headEnd == std::string::npos)
        throw std::runtime_error ("no HTTP answer from " + hostAndPort);

    return { std::stoi (answer.substr (9, 3)), answer.substr (headEnd + 4) };
}

juce::var StandInControl::call (const std::string& method, const std::string& path, const juce::var& body)
{
    if (baseUrl.empty())
        throw std::runtime_error ("QM_BACKEND_URL is not set: the stand-ins were not started");

    // A GET carries no body; any other method sends the given body, or "{}" when it is void.
    const auto payload = method == "GET" ? std::string()
                                         : juce::JSON::toString (body.isVoid() ? objectOf ({}) : body, true).toStdString();
    const auto answer = plainHttp (method, baseUrl + path, { "Content-Type: application/json" }, payload);
    if (answer.status != 200)
        throw std::runtime_error ("stand-in control " + path + " failed with status " + std::to_string (answer.status));

    // A body that is not JSON parses to a void var.
    return juce::JSON::parse (juce::String::fromUTF8 (answer.body.c_str()));
}

void StandInControl::reset()
{
    call ("POST", "/__test/reset");
}

void StandInControl::configure (const juce::var& settings)
{
    call ("POST", "/__test/configure", settings);
}

void StandInControl::answerNext (const std::string& path, int status, const std::string& body, int count)
{
    // A body that is JSON goes over as JSON; anything else as the raw text.
    const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (body.c_str()));
    // An empty body goes as an empty string; text that does not parse as JSON goes as the raw
    // string.
    const auto bodyValue = body.empty() ? juce::var (juce::String())
                                        : (parsed.isVoid() ? juce::var (juce::String::fromUTF8 (body.c_str())) : parsed);
    call ("POST", "/__test/fault", objectOf ({ { "path", juce::String (path) }, { "status", status },
                                               { "body", bodyValue }, { "count", count } }));
}

void StandInControl::dropNext (const std::string& path, int count)
{
    call ("POST", "/__test/fault", objectOf ({ { "path", juce::String (path) }, { "drop", true }, { "count", count } }));
}

void StandInControl::delayNext (const std::string& path, int delayMs, int count)
{
    call ("POST", "/__test/fault", objectOf ({ { "path", juce::String (path) }, { "delayMs", delayMs },
                                               { "count", count } }));
}

std::vector<StandInControl::LoggedRequest> StandInControl::requestsTo (const std::string& path)
{
    // The path is escaped as a query parameter value.
    const auto answer = call ("GET", "/__test/requests?path=" + juce::URL::addEscapeChars (path, true).toStdString());

    std::vector<LoggedRequest> out;
    // When there is no "requests" array the result is empty. Each header is a two-element [name,
    // value] array.
    if (const auto* entries = answer["requests"].getArray())
    {
        for (const auto& entry : *entries)
        {
            LoggedRequest r;
            r.method = entry["method"].toString().toStdString();
            r.path = entry["path"].toString().toStdString();
            r.query = entry["query"].toString().toStdString();
            r.body = entry["body"].toString().toStdString();
            if (const auto* headers = entry["headers"].getArray())
                for (const auto& pair : *headers)
                    r.headers.emplace_back (pair[0].toString().toStdString(), pair[1].toString().toStdString());
            out.push_back (std::move (r));
        }
    }
    return out;
}

StandInControl::IssuedToken StandInControl::issueToken (const std::string& provider, const std::string& email)
{
    auto request = objectOf ({ { "provider", juce::String (provider) } });
    if (! email.empty())
        request.getDynamicObject()->setProperty ("user", objectOf ({ { "email", juce::String (email) },
                                                                     { "id", juce::String ("id-" + email) } }));

    const auto answer = call ("POST", "/__test/issue-token", request);
    IssuedToken issued;
    issued.provider = provider;
    issued.accessToken = answer["access_token"].toString().toStdString();
    issued.email = answer["user"]["email"].toString().toStdString();
    // refreshToken stays empty unless the answer holds a string.
    if (answer["refresh_token"].isString())
        issued.refreshToken = answer["refresh_token"].toString().toStdString();
    issued.userId = answer["user"]["id"].toString().toStdString();
    return issued;
}
} // namespace backendtests
