#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** Drives the local stand-in backend from a test: resets it, configures it,
    signs a user in without a browser, asks it for storage grants and reads
    what clients sent it. Blocking calls; any thread. */
class StandinClient
{
public:
    struct Reply
    {
        int status = 0;
        std::string body;
        juce::var json() const { return juce::JSON::parse (juce::String (body)); }
    };

    struct Grant
    {
        std::string sasUrl;
        std::string prefix;
        std::string containerName;
        std::string expiresAt;
    };

    /** Empty when the tests run without the stand-ins (no QM_BACKEND_URL). */
    static std::string backendUrl();

    void reset();
    void configure (const std::string& json);

    /** Queues a fault for the next request to path (see the stand-in's faults). */
    void addFault (const std::string& json);

    /** An access token of a signed-in user; userJson picks another user. */
    std::string issueToken (const std::string& provider, const std::string& userJson = "null");

    Grant grant (const std::string& provider, const std::string& token, const std::string& scope,
                 const std::string& permissions, const std::string& blobPath = {});

    /** The requests clients made to path, as the stand-in recorded them. */
    juce::Array<juce::var> requestsTo (const std::string& path);

    Reply post (const std::string& path, const std::string& json);
    Reply get (const std::string& path);
};
