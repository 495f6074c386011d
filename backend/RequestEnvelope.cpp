#include "RequestEnvelope.h"

namespace backend
{
namespace
{
// The framework's writer escapes the bell character as "\a", which JSON does
// not have: a strict backend refuses the whole request. Every other control
// character it already writes as \u00XX; this one is given the same form.
// Inside a string a backslash always starts a two-character escape, so
// stepping over pairs never mistakes an escaped backslash followed by 'a'.
std::string withStandardEscapes (const std::string& text)
{
    std::string out;
    out.reserve (text.size());

    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\' || i + 1 == text.size())
        {
            out += text[i];
            continue;
        }

        const auto escaped = text[++i];
        if (escaped == 'a')
            out += "\\u0007";
        else
            (out += '\\') += escaped;
    }
    return out;
}
} // namespace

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
    return withStandardEscapes (juce::JSON::toString (juce::var (object.get()), false, 15).toStdString());
}
} // namespace backend
