/*
 * Turns ordered name/value pairs into a JSON object or a URL-encoded form body.
 */
#include "RequestBodies.h"

#include <juce_core/juce_core.h>

namespace auth
{
std::string jsonRequestBody (RequestFields fields)
{
    auto object = std::make_unique<juce::DynamicObject>();
    for (const auto& [key, value] : fields)
        object->setProperty (key, juce::String::fromUTF8 (value.data(), static_cast<int> (value.size())));
    return juce::JSON::toString (juce::var (object.release()), false, 15).toStdString();
}

std::string formRequestBody (RequestFields fields)
{
    std::string body;
    for (const auto& [name, value] : fields)
    {
        if (! body.empty())
            body += '&';
        body += name;
        body += '=';
        // Each value is read as UTF-8 of its exact size and then escaped, so "a b" becomes
        // "a%20b". A repeated name is written twice in the form.
        body += juce::URL::addEscapeChars (juce::String::fromUTF8 (value.data(), static_cast<int> (value.size())), false, true)
                    .toStdString();
    }
    return body;
}
} // namespace auth
