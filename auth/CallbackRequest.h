#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace auth
{
/*  How large a callback request may be. The browser's redirect has a request
    line of a few hundred bytes (a few kilobytes for the longest codes), a
    dozen header lines, and one Cookie line with whatever cookies the browser
    keeps for 127.0.0.1, which other local programs may have set: tens of
    kilobytes are possible and must not fail a genuine sign-in. The bounds are
    generous for that; a request beyond any of them is no browser's redirect. */
inline constexpr std::size_t maxRequestLineBytes = 8 * 1024;
inline constexpr std::size_t maxHeaderLineBytes = 32 * 1024;
inline constexpr std::size_t maxHeaderLines = 100;

/** The most the callback server reads of one request: its whole head. */
inline constexpr std::size_t maxCallbackRequestBytes = 64 * 1024;

/** True once text holds a whole request head (it ends with an empty line). */
bool hasCompleteRequestHead (std::string_view text) noexcept;

enum class CallbackRequestError
{
    none,
    tooLarge,            // beyond one of the bounds above
    incomplete,          // no whole request line and head
    notACallback,        // another method, path or protocol than "GET /callback HTTP/1.x"
    malformedQuery,      // a pair without "=", an empty name, a bad escape or a NUL
    duplicateParameter   // one name twice
};

/** The query parameters of "GET /callback?..." in the order they came,
    names and values percent-decoded ("+" is a space), no name twice. */
struct CallbackRequest
{
    CallbackRequestError error = CallbackRequestError::none;
    std::vector<std::pair<std::string, std::string>> parameters;

    bool has (std::string_view name) const;

    /** The value of name; empty when it is absent. */
    std::string value (std::string_view name) const;
};

/** Reads the head of one HTTP request as the loopback callback server
    received it. Pure; never throws except std::bad_alloc. */
CallbackRequest parseCallbackRequest (std::string_view head);

/** Decodes one query component: "+" is a space and "%" must be followed by
    two hexadecimal digits. False for a bad escape or a NUL byte. */
bool decodeQueryComponent (std::string_view text, std::string& decoded);
} // namespace auth
