#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace backend
{
/** The JSON object every backend request sends: "oauthProvider" and
    "oauthToken" first, then the endpoint's own keys in the order they are
    added. The credentials travel only here, never in a header.

    A value-type builder; not thread-safe, used by one thread at a time. */
class RequestEnvelope
{
public:
    RequestEnvelope (const std::string& provider, const std::string& accessToken);

    RequestEnvelope& with (const char* key, const std::string& value);
    RequestEnvelope& with (const char* key, bool value);
    RequestEnvelope& with (const char* key, double value);

    /** A literal would otherwise pick the bool overload. */
    RequestEnvelope& with (const char* key, const char* value) { return with (key, std::string (value)); }

    /** Adds the key only when the condition holds; an optional key is left
        out rather than sent empty. */
    RequestEnvelope& withIf (bool condition, const char* key, const std::string& value);

    /** The object as multi-line JSON text (UTF-8). */
    std::string toJson() const;

private:
    juce::DynamicObject::Ptr object;
};
} // namespace backend
