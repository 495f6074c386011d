#pragma once

#include "BackendRecords.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>

namespace backend
{
/*  The two rules that turn a failed answer into the text a user may see.

    Both read the body as JSON. The standard rule takes "error" and prefers
    "message" when both are present; the short rule takes "error" alone.
    Without an "error" both fall back to "HTTP <status>: <body>", and for
    status 0 (no answer) to the network-error text.

    Whatever comes from the server is cut to maxErrorTextLength characters
    first: it ends up in alert windows and status lines. */

inline constexpr std::size_t maxErrorTextLength = 300;

/** A backend answer succeeded when its status lies in 200..299; 0 means none came. */
constexpr bool isSuccessStatus (int statusCode) noexcept { return statusCode >= 200 && statusCode <= 299; }

/** "Network error — could not connect to server" */
extern const char* const networkErrorText;

/** "Invalid JSON response": a successful status whose body is not a JSON object. */
extern const char* const invalidJsonText;

/** "Invalid response": a successful status whose body lacks what the endpoint needs. */
extern const char* const invalidResponseText;

ErrorResponse standardErrorRule (const juce::String& body, int statusCode);
ErrorResponse shortErrorRule (const juce::String& body, int statusCode);

/** A successful status whose JSON object says "success": false. The text is
    the object's "message", else its "error", else whenSilent; capped. */
ErrorResponse refusalInAnswer (const juce::var& answer, int statusCode, const char* whenSilent);

/** Text from a server, cut to at most maxErrorTextLength characters (whole
    UTF-8 characters, never half of one) with "..." marking the cut. */
std::string capServerText (const std::string& text);
} // namespace backend
