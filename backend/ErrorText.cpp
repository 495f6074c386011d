/*
 * Turns a failed or refused backend answer into an ErrorResponse a user may see. Both public rules
 * share applyRule and differ only in whether "message" overrides "error". Every piece of server
 * text passes through capServerText before it is returned.
 */
#include "ErrorText.h"

#include "JsonFields.h"

namespace backend
{
const char* const networkErrorText = "Network error \xE2\x80\x94 could not connect to server";
const char* const invalidJsonText = "Invalid JSON response";
const char* const invalidResponseText = "Invalid response";

namespace
{
ErrorResponse applyRule (const juce::String& body, int statusCode, bool preferMessage)
{
    const auto parsed = json::parse (body);

    std::string message;
    // The key's presence decides, even with an empty value. For {"error":"x","message":"y"} the
    // standard rule gives "y" and the short rule gives "x".
    if (json::has (parsed, "error"))
    {
        message = json::text (parsed, "error");
        if (preferMessage && json::has (parsed, "message"))
            message = json::text (parsed, "message");
    }
    else if (statusCode != 0)
    {
        // The whole raw body is included and then capped. Status 500 with body "oops" gives "HTTP
        // 500: oops".
        message = "HTTP " + std::to_string (statusCode) + ": " + body.toStdString();
    }
    else
    {
        message = networkErrorText;
    }

    return { capServerText (message), statusCode };
}
} // namespace

ErrorResponse standardErrorRule (const juce::String& body, int statusCode)
{
    return applyRule (body, statusCode, true);
}

ErrorResponse shortErrorRule (const juce::String& body, int statusCode)
{
    return applyRule (body, statusCode, false);
}

ErrorResponse refusalInAnswer (const juce::var& answer, int statusCode, const char* whenSilent)
{
    std::string message = json::text (answer, "message");
    if (message.empty())
        message = json::text (answer, "error");
    if (message.empty())
        message = whenSilent;
    return { capServerText (message), statusCode };
}

std::string capServerText (const std::string& text)
{
    const auto asString = juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
    // Length counts characters, not bytes, so 200 two-byte characters (400 bytes) come back
    // unchanged.
    if (static_cast<std::size_t> (asString.length()) <= maxErrorTextLength)
        return text;
    // A cut result is 300 characters plus "...", so 303 in all.
    return (asString.substring (0, static_cast<int> (maxErrorTextLength)) + "...").toStdString();
}
} // namespace backend
