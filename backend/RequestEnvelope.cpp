#include "RequestEnvelope.h"

namespace backend
{
RequestEnvelope::RequestEnvelope (const std::string& provider, const std::string& accessToken)
    : object (new juce::DynamicObject())
{
    with ("oauthProvider", provider);
    with ("oauthToken", accessToken);
}

RequestEnvelope& RequestEnvelope::with (const char* key, const std::string& value)
{
    // NamedValueSet keeps insertion order, which is the order the keys are written in.
    object->setProperty (key, juce::String::fromUTF8 (value.data(), static_cast<int> (value.size())));
    return *this;
}

RequestEnvelope& RequestEnvelope::with (const char* key, bool value)
{
    object->setProperty (key, value);
    return *this;
}

RequestEnvelope& RequestEnvelope::with (const char* key, double value)
{
    object->setProperty (key, value);
    return *this;
}

RequestEnvelope& RequestEnvelope::withIf (bool condition, const char* key, const std::string& value)
{
    return condition ? with (key, value) : *this;
}

std::string RequestEnvelope::toJson() const
{
    return juce::JSON::toString (juce::var (object.get()), false, 15).toStdString();
}
} // namespace backend
