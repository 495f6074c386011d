#include "StandinClient.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Posts the body as JSON when one is given, and otherwise makes a GET; when no stream can be
// opened the reply is returned unfilled.
StandinClient::Reply send (const std::string& url, const std::string* postBody)
{
    auto target = juce::URL (juce::String (url));
    if (postBody != nullptr)
        target = target.withPOSTData (juce::String (*postBody));

    int status = 0;
    const auto options = juce::URL::InputStreamOptions (postBody != nullptr ? juce::URL::ParameterHandling::inPostData
                                                                            : juce::URL::ParameterHandling::inAddress)
                             .withConnectionTimeoutMs (15000)
                             .withExtraHeaders (postBody != nullptr ? "Content-Type: application/json\r\n" : "")
                             .withStatusCode (&status);

    StandinClient::Reply reply;
    if (auto stream = target.createInputStream (options))
    {
        reply.body = stream->readEntireStreamAsString().toStdString();
        reply.status = status;
    }
    return reply;
}

// Produces a JSON string literal, escaped and in quotes, for building request bodies by hand.
std::string quoted (const std::string& text)
{
    return juce::JSON::toString (juce::var (juce::String (text))).toStdString();
}
} // namespace

std::string StandinClient::backendUrl()
{
    // Empty when unset, which ServiceFixture takes as the sign to skip.
    const char* url = std::getenv ("QM_BACKEND_URL");
    return url != nullptr ? url : "";
}

StandinClient::Reply StandinClient::post (const std::string& path, const std::string& json)
{
    return send (backendUrl() + path, &json);
}

StandinClient::Reply StandinClient::get (const std::string& path)
{
    return send (backendUrl() + path, nullptr);
}

void StandinClient::reset()
{
    const auto reply = post ("/__test/reset", "{}");
    ASSERT_EQ (reply.status, 200) << reply.body;
}

void StandinClient::configure (const std::string& json)
{
    const auto reply = post ("/__test/configure", json);
    ASSERT_EQ (reply.status, 200) << reply.body;
}

void StandinClient::addFault (const std::string& json)
{
    const auto reply = post ("/__test/fault", json);
    ASSERT_EQ (reply.status, 200) << reply.body;
}

std::string StandinClient::issueToken (const std::string& provider, const std::string& userJson)
{
    // userJson goes into the body unquoted, so it must already be valid JSON.
    const auto reply = post ("/__test/issue-token", "{\"provider\":" + quoted (provider) + ",\"user\":" + userJson + "}");
    EXPECT_EQ (reply.status, 200) << reply.body;
    return reply.json()["access_token"].toString().toStdString();
}

StandinClient::Grant StandinClient::grant (const std::string& provider, const std::string& token,
                                           const std::string& scope, const std::string& permissions,
                                           const std::string& blobPath)
{
    std::string body = "{\"oauthProvider\":" + quoted (provider) + ",\"oauthToken\":" + quoted (token)
                     + ",\"scope\":" + quoted (scope) + ",\"permissions\":" + quoted (permissions);
    // blobPath is sent only when non-empty, which asks for a grant on that one blob.
    if (! blobPath.empty())
        body += ",\"blobPath\":" + quoted (blobPath);
    body += "}";

    const auto reply = post ("/api/storage/sas", body);
    EXPECT_EQ (reply.status, 200) << reply.body;
    const auto json = reply.json();
    return { json["sasUrl"].toString().toStdString(), json["prefix"].toString().toStdString(),
             json["containerName"].toString().toStdString(), json["expiresAt"].toString().toStdString() };
}

juce::Array<juce::var> StandinClient::requestsTo (const std::string& path)
{
    const auto reply = get ("/__test/requests?path=" + juce::URL::addEscapeChars (juce::String (path), true).toStdString());
    EXPECT_EQ (reply.status, 200) << reply.body;
    const auto json = reply.json();
    juce::Array<juce::var> out;
    // A reply without a requests array gives an empty list.
    if (auto* list = json["requests"].getArray())
        out = *list;
    return out;
}
