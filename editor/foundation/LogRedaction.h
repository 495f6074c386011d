#pragma once

#include <cstddef>
#include <string>

/** Makes outside text safe to write to the log: every URL loses its query
    and fragment (SAS signatures, codes, states), and the values of token,
    code, state, secret and signature fields are masked, whether they appear
    as key=value, as JSON members or as a bearer credential.

    Every URL and every piece of server-supplied text passes through this
    before it reaches the Logger. Linear in the length of the text, with a
    fixed use of stack, whatever the text holds. Thread-safe. */
std::string redactForLog (const std::string& text);

/** How many characters of one piece of outside text a log line shows. */
inline constexpr std::size_t maxLoggedCharacters = 500;

/** Outside text (a server's message, a user id, a name) cut for a log line:
    at most maxCharacters UTF-8 characters, cut between whole characters,
    followed by "… (N more bytes)" when anything was cut. A log line then
    stays readable however long the server's text was. Thread-safe. */
std::string capForLog (const std::string& text, std::size_t maxCharacters = maxLoggedCharacters);

/** Masks every e-mail address in text: its first character and its domain
    stay, the rest of its name becomes "***" ("t***@example.com"). The log
    sits in the user's temporary folder and goes with bug reports, so the
    Logger passes every line through this: no caller needs to, and none can
    forget to.

    An address here is a name (letters, digits, ".", "_", "%", "+", "-" and
    non-ASCII characters), "@", and a domain (letters, digits, "-", "." and
    non-ASCII characters, at least one of them not a "." or "-"). Text
    without "@" comes back unchanged; so does an address masked before.
    Linear in the length of the text. Thread-safe. */
std::string maskEmailAddresses (const std::string& text);
